#pragma once
// FWEncoders: escaping of texts for XML and JSON, and Base64. (Percent-encoding
// belongs to FWURL.) Free functions on byte strings; none of them raises, and
// all are reentrant.

#include <string>
#include <string_view>

namespace FWEncoders {

// The five XML special characters become entities; bytes from 128 up,
// printable ASCII, tab, LF and CR pass; other control bytes are dropped.
std::string EncodeXML(std::string_view text);
// Undoes the five entities; any other '&' makes the whole result empty.
std::string DecodeXML(std::string_view text);
// Backslash escapes for '\\', '"', \b, \t, \n, \f and \r; other bytes below 32
// become '?'. The result is enclosed in double quotes unless text already
// starts with one.
std::string EncodeJSON(std::string_view text);
// Undoes those escapes and "\u" with up to four hexadecimal digits (the low 8
// bits of the value become one byte), then removes one pair of enclosing quotes.
std::string DecodeJSON(std::string_view text);

// The standard alphabet with '=' fill, no line breaks.
std::string EncodeBase64(std::string_view data);
// The decoded data, or kBase64Error for a text that is empty, not a multiple
// of four long, or holds a byte outside the alphabet.
std::string DecodeBase64(std::string_view text);

// The value of a hexadecimal digit (either case), or -1.
int HexValue(char c);
inline constexpr std::string_view kBase64Error = "<MIME error: base-64 decode failed>";

}  // namespace FWEncoders
