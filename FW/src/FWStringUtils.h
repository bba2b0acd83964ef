#pragma once
// FWStringUtils: free functions on byte strings. Text is UTF-8 unless a
// function says otherwise; "wide" strings hold UTF-16 code units.
//
// All functions are reentrant. The byte tables and the case-folding map are
// built once, on first use, behind std::call_once.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace FWStringUtils {

using StringList = std::vector<std::string>;

// The answer of DetectEncoding.
struct TextEncoding {
  int width = 1;              // code-unit width in bytes: 1, 2 or 4
  bool littleEndian = false;  // meaningful for widths 2 and 4
  bool hasBom = false;        // the text starts with a byte-order mark

  bool operator==(const TextEncoding&) const = default;
};

// Encodings.
TextEncoding DetectEncoding(std::string_view raw);
std::string DecodeText(std::string_view raw, const TextEncoding& encoding);
std::string ToUtf8(std::string_view raw);
uint64_t Utf16Length(std::string_view text);
bool IsAscii(std::string_view text);
// Strict conversion; only code page 65001 (UTF-8) is supported. Invalid input
// gives an empty result.
constexpr unsigned kCodePageUtf8 = 65001;
std::u16string FromCodePage(std::string_view bytes, unsigned codePage);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view wide);
int Utf8SequenceLength(unsigned char lead);
bool IsAlphaAt(std::string_view text, size_t position);

// Case.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool LessIgnoreCase(std::string_view a, std::string_view b);
std::string ToLowerUnicode(std::string_view text);
std::string FoldCase(std::string_view text);
bool EqualsFolded(std::string_view a, std::string_view b);

// Line breaks.
std::string DetectLineBreak(std::string_view text, const std::string& fallback);
std::string NormalizeLineBreaks(std::string_view text);
std::string ToCrLf(std::string_view text);
void EnsureTrailingLf(std::string& text);
void StripTrailingLf(std::string& text);

// Splitting, joining, quoting.
StringList Split(std::string_view text, std::string_view delimiter);
StringList SplitQuoted(std::string_view text, char separator);
std::string Join(const StringList& items, std::string_view separator);
std::string JoinCsv(const StringList& items, char separator);
std::string CsvQuote(std::string_view field, char separator);
std::string Unquote(std::string_view text);
std::string UnquoteField(std::string_view text);
std::string Quote(std::string_view text);

// Search and replace. An empty search raises FWEValueRequired.
std::string Replace(std::string_view text, std::string_view search, std::string_view replacement,
                    bool all);
unsigned ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);
std::string Translate(std::string_view text, std::string_view fromSet, std::string_view toSet);

// White space, width, escaping, formatting.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
std::string Truncate(std::string_view text, size_t maximum);
std::string EscapeNonPrintable(std::string_view text);
std::string PrefixLines(std::string_view text, std::string_view prefix);
// printf-style; the result is cut at 3999 bytes.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Decompresses at most maximum bytes of output; what came before a failure or
// the cut is returned.
std::string Inflate(std::string_view data, bool gzip, size_t maximum = SIZE_MAX);

// Looking at eight bytes at a time: a word holds byte j of the text in bits
// 8j to 8j + 7, and marks a byte with its highest bit.
static_assert(std::endian::native == std::endian::little);
inline uint64_t LoadWord(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
// The eight bytes of text from offset, zero beyond its end.
inline uint64_t WordAt(std::string_view text, size_t offset) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + offset, std::min(sizeof word, text.size() - offset));
  return word;
}
// Marks each zero byte of word, and nothing else: no byte's test carries
// into another.
inline uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}
// Marks each byte of word that equals byte.
inline uint64_t MarkBytes(uint64_t word, char byte) {
  return ZeroBytes(word ^ (0x0101010101010101ULL * static_cast<unsigned char>(byte)));
}
// The offset in its word of the byte of the lowest mark.
inline size_t FirstMarkedByte(uint64_t marks) {
  return static_cast<size_t>(std::countr_zero(marks)) / 8;
}

// The first byte in [from, end) that equals a or b, or end; sixteen or eight
// bytes at a time.
const char* FindEither(const char* from, const char* end, char a, char b);

// memcpy for the few bytes of a text, without a call: two loads that may
// overlap cover sizes from n to 2n, and never read outside the text.
inline void CopyShort(char* to, std::string_view text) {
  const char* from = text.data();
  const size_t size = text.size();
  if (size >= 8 && size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0 && size < 4) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  } else if (size > 16) {
    std::memcpy(to, from, size);
  }
}

}  // namespace FWStringUtils
