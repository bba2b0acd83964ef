#pragma once
// FWURL: a URL split into its eight parts, with the percent-encoding rules and
// the conversion between a query string and a key/value map.
//
// A plain value type: it owns its strings and is copied by value. All parts are
// byte strings kept as they appear in the URL; nothing is decoded by parsing.
// Parsing accepts any byte string and never fails. Distinct objects may be used
// from different threads; the static functions are reentrant.

#include <map>
#include <string>
#include <string_view>

class FWURL {
 public:
  // Query parameters: key to value, ordered byte-wise by key.
  using Parameters = std::map<std::string, std::string>;

  // All parts empty.
  FWURL() = default;
  // Splits text into its parts.
  explicit FWURL(std::string_view text);

  std::string GetScheme() const { return scheme; }
  std::string GetHost() const { return host; }
  std::string GetPort() const { return port; }

  // The host, in square brackets when it contains ':', then ':' and the port
  // when there is one.
  std::string HostAndPort() const;
  // Accepts host, host:port, [address] or [address]:port.
  void SetHostAndPort(std::string_view text);
  // Empty without a user; otherwise the user, then ':' and the password when
  // there is one.
  std::string UserInfo() const;
  // Splits at the first ':' into user and password.
  void SetUserInfo(std::string_view text);
  // [userinfo@]host[:port].
  void SetAuthority(std::string_view text);
  // The URL as text; the fragment is never written.
  std::string ToString() const;

  // Fills parameters (cleared first) from the query: pieces split at '&', each
  // split at its first '=', key and value decoded; a later key wins.
  void QueryMap(Parameters& parameters) const;
  // Replaces the query by key=value pieces, each side EncodeComponent'ed,
  // joined with '&'.
  void SetQueryMap(const Parameters& parameters);

  // ASCII letters, digits and the bytes of safe are copied; every other byte
  // becomes '%' and two lower-case hexadecimal digits.
  static std::string Encode(std::string_view text, std::string_view safe);
  // Encode with the safe bytes ".-_~".
  static std::string EncodeComponent(std::string_view text);
  // '+' becomes a blank, '%' and two hexadecimal digits the byte they denote;
  // any other '%' stays as it is.
  static std::string Decode(std::string_view text);

  bool operator==(const FWURL&) const = default;

  std::string fragment;  // after '#', without it
  std::string host;      // without the brackets of an IPv6 literal
  std::string password;
  std::string path;    // from the first '/' after the authority
  std::string port;    // digits after the host's ':', as text
  std::string query;   // after '?', without it
  std::string scheme;  // before "://"
  std::string user;
};
