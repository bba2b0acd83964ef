/*
 * Splits URL text into parts and writes them back, and converts between a query string and a
 * key/value map with percent encoding. The constructor cuts off the scheme and authority and hands
 * the authority to SetAuthority, which splits it via SetUserInfo and SetHostAndPort. ToString
 * joins the parts again.
 */
#include "FWURL.h"

#include "FWEncoders.h"
#include "FWStringUtils.h"

namespace {

// Explicit ranges, so the locale cannot change the result.
bool IsAsciiAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// The authority ends at the first '/', '?' or '#' after it, so an '@', ':' or
// "://" further on belongs to the path, query or fragment. Within the rest,
// the fragment starts at the first '#' and the query at the first '?' before
// it; the path is what lies between the authority and the query.
FWURL::FWURL(std::string_view text) {
  size_t authorityStart = 0;
  const size_t schemeEnd = text.find("://");
  if (schemeEnd != std::string_view::npos && text.find_first_of("/?#") == schemeEnd + 1) {
    scheme = text.substr(0, schemeEnd);
    authorityStart = schemeEnd + 3;
  }
  size_t authorityEnd = text.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
  SetAuthority(text.substr(authorityStart, authorityEnd - authorityStart));

  std::string_view rest = text.substr(authorityEnd);
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  const size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  path = rest;
}

std::string FWURL::HostAndPort() const {
  // Brackets keep an IPv6 host's colons apart from the port's: host "::1" with port "80" gives
  // "[::1]:80".
  std::string result = host.find(':') == std::string::npos ? host : "[" + host + "]";
  if (!port.empty()) result += ":" + port;
  return result;
}

void FWURL::SetHostAndPort(std::string_view text) {
  const size_t close = text.find(']');
  size_t colon;
  if (close != std::string_view::npos) {
    // The byte before ']' is taken as '[', and the port colon is sought after ']'.
    host = close > 0 ? text.substr(1, close - 1) : std::string_view();
    colon = text.find(':', close);
  } else {
    colon = text.find(':');
    host = text.substr(0, colon);
  }
  // The port is everything after the colon; without a colon it is empty.
  port = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
}

std::string FWURL::UserInfo() const {
  if (user.empty()) return std::string();
  return password.empty() ? user : user + ":" + password;
}

void FWURL::SetUserInfo(std::string_view text) {
  const size_t colon = text.find(':');
  user = text.substr(0, colon);
  password = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
}

void FWURL::SetAuthority(std::string_view text) {
  // Splits at the first '@': "a@b@c" gives user "a" and host "b@c".
  const size_t at = text.find('@');
  if (at == std::string_view::npos) {
    user.clear();
    password.clear();
    SetHostAndPort(text);
  } else {
    SetUserInfo(text.substr(0, at));
    SetHostAndPort(text.substr(at + 1));
  }
}

std::string FWURL::ToString() const {
  std::string result;
  if (!scheme.empty()) result += scheme + "://";
  if (!user.empty()) result += UserInfo() + "@";
  result += HostAndPort();
  result += path;
  if (!query.empty()) result += "?" + query;
  return result;
}

void FWURL::QueryMap(Parameters& parameters) const {
  parameters.clear();
  for (const std::string& piece : FWStringUtils::Split(query, "&")) {
    const size_t equals = piece.find('=');
    const std::string_view text(piece);
    // A piece without '=' maps to an empty value; "x%20y=1+2" gives key "x y" and value "1 2".
    parameters[Decode(text.substr(0, equals))] =
        equals == std::string::npos ? std::string() : Decode(text.substr(equals + 1));
  }
}

void FWURL::SetQueryMap(const Parameters& parameters) {
  query.clear();
  // Map order makes the pieces come out sorted by key.
  for (const auto& [key, value] : parameters) {
    if (!query.empty()) query += '&';
    query += EncodeComponent(key) + "=" + EncodeComponent(value);
  }
}

std::string FWURL::Encode(std::string_view text, std::string_view safe) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAsciiAlphanumeric(byte) || safe.find(c) != std::string_view::npos) {
      result += c;
    } else {
      result += '%';
      // High nibble, then low: byte 0xC3 becomes "%c3".
      result += kHexDigits[byte >> 4];
      result += kHexDigits[byte & 0x0F];
    }
  }
  return result;
}

// Encodes '/', '&', '=' and '+', so they cannot break a query piece.
std::string FWURL::EncodeComponent(std::string_view text) { return Encode(text, ".-_~"); }

std::string FWURL::Decode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '%' is decoded only with two hex digits after it: "%2F" gives byte 47, while a trailing
    // "%4" stays as it is.
    if (c == '+') {
      result += ' ';
    } else if (c == '%' && i + 2 < text.size() && FWEncoders::HexValue(text[i + 1]) >= 0 &&
               FWEncoders::HexValue(text[i + 2]) >= 0) {
      result += static_cast<char>(FWEncoders::HexValue(text[i + 1]) * 16 + FWEncoders::HexValue(text[i + 2]));
      i += 2;
    } else {
      result += c;
    }
  }
  return result;
}
