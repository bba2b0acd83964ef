#include "FWEncoders.h"

#include <array>
#include <cstdint>

#include "FWStringUtils.h"

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte in the Base64 alphabet, or -1.
const std::array<int8_t, 256>& Base64Values() {
  // Built once on first call; C++ initialises a function-local static only once, even with several
  // threads.
  static const std::array<int8_t, 256> values = [] {
    std::array<int8_t, 256> table;
    // -1 marks every byte outside the alphabet, '=' included, so DecodeBase64 rejects them.
    table.fill(-1);
    for (size_t i = 0; i < kBase64Alphabet.size(); ++i) {
      table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
  }();
  return values;
}

}  // namespace

namespace FWEncoders {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string EncodeXML(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        result += "&quot;";
        break;
      case '&':
        result += "&amp;";
        break;
      case '\'':
        result += "&apos;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      default:
        // Bytes from 0x80 up are kept so that UTF-8 sequences pass whole; DEL (0x7F) is dropped
        // with the other control bytes.
        if (byte >= 0x80 || (byte >= 0x20 && byte < 0x7F) || c == '\t' || c == '\n' || c == '\r') {
          result += c;
        }
        break;
    }
  }
  return result;
}

std::string DecodeXML(std::string_view text) {
  struct Entity {
    std::string_view name;
    char character;
  };
  static constexpr Entity kEntities[] = {
      {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      result += text[i++];
      continue;
    }
    const Entity* found = nullptr;
    for (const Entity& entity : kEntities) {
      // No entity name is a prefix of another, so at most one of them matches.
      if (text.substr(i, entity.name.size()) == entity.name) found = &entity;
    }
    // Example: "a & b" decodes to the empty string.
    if (found == nullptr) return std::string();
    result += found->character;
    i += found->name.size();
  }
  return result;
}

std::string EncodeJSON(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  for (const char c : text) {
    switch (c) {
      case '\\':
      case '"':
        result += '\\';
        result += c;
        break;
      case '\b':
        result += "\\b";
        break;
      case '\t':
        result += "\\t";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\f':
        result += "\\f";
        break;
      case '\r':
        result += "\\r";
        break;
      default:
        result += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        break;
    }
  }
  if (!text.starts_with('"')) result = '"' + result + '"';
  return result;
}

std::string DecodeJSON(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A backslash as the last byte is copied as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i++];
      continue;
    }
    const char escaped = text[i + 1];
    i += 2;
    switch (escaped) {
      case '\\':
      case '"':
        result += escaped;
        break;
      case 'b':
        result += '\b';
        break;
      case 't':
        result += '\t';
        break;
      case 'n':
        result += '\n';
        break;
      case 'f':
        result += '\f';
        break;
      case 'r':
        result += '\r';
        break;
      case 'u': {
        unsigned value = 0;
        for (int digits = 0; digits < 4 && i < text.size() && HexValue(text[i]) >= 0; ++digits) {
          value = value * 16 + static_cast<unsigned>(HexValue(text[i++]));
        }
        result += static_cast<char>(value & 0xFF);
        break;
      }
      default:
        // An unknown escape such as "\q" is kept as written.
        result += '\\';
        result += escaped;
        break;
    }
  }
  return FWStringUtils::Unquote(result);
}

std::string EncodeBase64(std::string_view data) {
  std::string result;
  result.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    // Only the last group can hold one or two bytes instead of three.
    const size_t count = data.size() - i < 3 ? data.size() - i : 3;
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << 16;
    if (count > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
    if (count > 2) group |= static_cast<unsigned char>(data[i + 2]);
    // Example: "M" (0x4D) gives sextets 19 and 16, so "TQ" followed by "==".
    result += kBase64Alphabet[(group >> 18) & 0x3F];
    result += kBase64Alphabet[(group >> 12) & 0x3F];
    result += count > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    result += count > 2 ? kBase64Alphabet[group & 0x3F] : '=';
  }
  return result;
}

std::string DecodeBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::string(kBase64Error);
  // The fill is one or two '=' at the very end.
  size_t fill = 0;
  while (fill < 2 && text[text.size() - 1 - fill] == '=') ++fill;
  const std::array<int8_t, 256>& values = Base64Values();
  std::string result;
  result.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last quad is shortened by the fill; a '=' anywhere else fails the table lookup.
    const size_t sextets = last ? 4 - fill : 4;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < sextets) {
        value = values[static_cast<unsigned char>(text[i + k])];
        if (value < 0) return std::string(kBase64Error);
      }
      // Missing sextets are shifted in as zeros so the bytes line up in the group.
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    result += static_cast<char>((group >> 16) & 0xFF);
    // Two sextets give one byte, three give two, four give three; "TQ==" decodes to 0x4D.
    if (sextets > 2) result += static_cast<char>((group >> 8) & 0xFF);
    if (sextets > 3) result += static_cast<char>(group & 0xFF);
  }
  return result;
}

}  // namespace FWEncoders
