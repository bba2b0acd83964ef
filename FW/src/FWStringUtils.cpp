/*
 * Holds the text routines the program shares: encoding detection and UTF-8/UTF-16 conversion, case
 * mapping and folding, line-break handling, splitting and quoting of separated fields, search and
 * replace, trimming, escaping, formatting and zlib inflation. Lookup data is built on first use
 * under std::call_once or a static initialiser and is only read afterwards: byte case maps, UTF-8
 * lead lengths, the case-folding map and a C.UTF-8 locale object. UTF-8 decoding is strict: a
 * malformed sequence makes the UTF-8-to-UTF-16 routines answer empty. In UTF-16 input, unpaired
 * surrogates become U+FFFD.
 */
#include "FWStringUtils.h"

#include <locale.h>
#include <wctype.h>
#include <zlib.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "FWCaseFolding.h"
#include "FWException.h"

namespace FWStringUtils {

namespace {

// ---------------------------------------------------------------------------
// One-time tables.

struct ByteTables {
  std::array<unsigned char, 256> lower;
  std::array<unsigned char, 256> upper;
  std::array<unsigned char, 256> sequenceLength;  // UTF-8 length by lead byte, 0 if none
};

const ByteTables& Tables() {
  // call_once fills the tables exactly once even when several threads ask at the same moment.
  // Later calls only read them.
  static ByteTables tables;
  static std::once_flag built;
  std::call_once(built, [] {
    for (int b = 0; b < 256; ++b) {
      // The classic "C" locale's case conversions touch only ASCII letters.
      tables.lower[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      tables.upper[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b);
      // Lead bytes 0x80 to 0xC1 are continuation bytes or overlong two-byte leads, and bytes from
      // 0xF8 up cannot start a sequence, so both map to 0. The rest follow the UTF-8 lead-byte
      // ranges.
      tables.sequenceLength[b] = b < 0x80   ? 1
                                 : b < 0xC2 ? 0
                                 : b < 0xE0 ? 2
                                 : b < 0xF0 ? 3
                                 : b < 0xF8 ? 4
                                            : 0;
    }
  });
  return tables;
}

// Code unit to its full case folding (statuses C and F of CaseFolding.txt).
using FoldingMap = std::unordered_map<char16_t, std::u16string_view>;

const FoldingMap& Foldings() {
  static FoldingMap map;
  static std::once_flag built;
  std::call_once(built, [] {
    for (unsigned i = 0; i < kFWCaseFoldingTableSize; ++i) {
      const FWCaseFoldingEntry& entry = kFWCaseFoldingTable[i];
      // Only common and full foldings are kept. A unit listed more than once ends with its last
      // such entry, because map[] overwrites.
      if (entry.status == 'C' || entry.status == 'F') {
        map[entry.unit] = std::u16string_view(entry.folded, entry.length);
      }
    }
  });
  return map;
}

// The C library's Unicode character services, through a locale object of
// their own so that the process's global locale never matters.
locale_t UnicodeLocale() {
  // LC_CTYPE_MASK sets only character classification and case mapping, which is all that
  // iswalpha_l and towlower_l use.
  static const locale_t locale = [] {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Without C.UTF-8 installed only ASCII letters are recognised and lowered.
    return utf8 != nullptr ? utf8 : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16 primitives.

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Decodes the well-formed UTF-8 sequence at p and answers its length, or 0
// when the bytes there are not one: a stray continuation byte, an overlong
// form, an encoded surrogate, a value above U+10FFFF, or a sequence cut off
// by end.
size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& codePoint) {
  // The lead byte fixes the length and the payload bits: 0xC2 to 0xDF lead two bytes, 0xE0 to 0xEF
  // three, and 0xF0 to 0xF4 four. Any other lead is rejected at once.
  const unsigned char lead = *p;
  size_t length;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence that would run past end counts as cut off.
  if (static_cast<size_t>(end - p) < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (p[i] & 0x3F);
  }
  // Three-byte forms below U+0800 are overlong, and U+D800 to U+DFFF are surrogates. For example,
  // E0 80 80 decodes to 0 and is rejected.
  if (length == 3 && (codePoint < 0x800 || IsSurrogate(codePoint))) return 0;
  // F0 80 80 80 would be overlong, and F4 90 80 80 decodes to 0x110000, beyond the last code
  // point.
  if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return 0;
  return length;
}

// Appends to a string through a small local buffer, which is much cheaper
// per byte than growing the string one byte at a time.
class BufferedAppender {
 public:
  explicit BufferedAppender(std::string& out) : out(out) {}
  BufferedAppender(const BufferedAppender&) = delete;
  BufferedAppender& operator=(const BufferedAppender&) = delete;

  // A full buffer is flushed before the byte is stored.
  void PutByte(unsigned char byte) {
    if (fill == sizeof buffer) Flush();
    buffer[fill++] = static_cast<char>(byte);
  }

  void PutCodePoint(char32_t c) {
    // Flushes whenever fewer than four bytes are free, four being the longest UTF-8 sequence, so
    // the writes below stay inside the buffer.
    if (fill + 4 > sizeof buffer) Flush();
    if (c < 0x80) {
      buffer[fill++] = static_cast<char>(c);
    } else if (c < 0x800) {
      buffer[fill++] = static_cast<char>(0xC0 | (c >> 6));
      buffer[fill++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three-byte form: U+20AC gives E2 82 AC.
      buffer[fill++] = static_cast<char>(0xE0 | (c >> 12));
      buffer[fill++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buffer[fill++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      buffer[fill++] = static_cast<char>(0xF0 | (c >> 18));
      buffer[fill++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      buffer[fill++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buffer[fill++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Must be called once all is put; the appender does not flush on destruction.
  void Flush() {
    out.append(buffer, fill);
    fill = 0;
  }

 private:
  std::string& out;
  char buffer[4096];
  size_t fill = 0;
};

// Converts count UTF-16 code units, the i-th given by unitAt(i), to UTF-8: a
// surrogate pair becomes one 4-byte sequence, an unpaired surrogate U+FFFD.
template <typename UnitAt>
std::string Utf16ToUtf8(size_t count, UnitAt unitAt) {
  std::string out;
  // Reserving count covers one byte per unit. Longer output grows through the appender's flushes.
  out.reserve(count);
  BufferedAppender appender(out);
  for (size_t i = 0; i < count; ++i) {
    const char32_t unit = unitAt(i);
    if (unit < 0x80) {
      appender.PutByte(static_cast<unsigned char>(unit));
    } else if (!IsSurrogate(unit)) {
      appender.PutCodePoint(unit);
    } else if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(unitAt(i + 1))) {
      // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = U+1F600.
      const char32_t low = unitAt(++i);
      appender.PutCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else {
      // A lone low surrogate, or a high one at the end or not followed by a low one, becomes
      // U+FFFD.
      appender.PutCodePoint(kReplacementCharacter);
    }
  }
  appender.Flush();
  return out;
}

// Appends the UTF-16 form of one code point.
void AppendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
  } else {
    // U+1F600 minus 0x10000 is 0xF600. Its top ten bits 0x3D give D83D and its low ten bits 0x200
    // give DE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  }
}

// Offset of the first run of three zero bytes whose offset leaves 0 or 1 when
// divided by 4, or npos. Runs may overlap.
size_t FindUtf32ZeroRun(std::string_view raw) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  size_t i = 0;
  // Eight bytes at a time: bit 8j+7 of zeros is set when byte j is zero, so
  // zeros & zeros>>8 & zeros>>16 marks each j (0 to 5) that starts a run.
  while (i + 8 <= n) {
    const uint64_t word = LoadWord(bytes + i);
    const uint64_t zeros = ZeroBytes(word);
    uint64_t runs = zeros & (zeros >> 8) & (zeros >> 16) & 0x0000808080808080ULL;
    while (runs != 0) {
      const size_t start = i + FirstMarkedByte(runs);
      // A UTF-32 character below U+0100 has its three zero bytes at offset 1 of the unit in
      // little-endian and at offset 0 in big-endian. That is why only those remainders count, and
      // why DetectEncoding reads remainder 1 as little-endian.
      if (start % 4 <= 1) return start;
      runs &= runs - 1;
    }
    // Advances by six, not eight: the mask only covers starts 0 to 5, because a run starting at
    // byte 6 or 7 reaches into the next word. The next step tests those starts again.
    i += 6;
  }
  // The last starts, for which fewer than eight bytes remain, are tested byte by byte.
  for (; i + 3 <= n; ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && i % 4 <= 1) return i;
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------------------
// Small helpers.

bool IsClassicSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsClassicControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string InDoubleQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

// How often byte occurs in text; counts in 8-bit blocks, which vectorise well.
size_t CountByte(std::string_view text, char byte) {
  // Each block counts in an unsigned char of at most 255 matches, so it cannot wrap before being
  // added to the size_t total.
  size_t total = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t blockEnd = std::min(text.size(), i + 255);
    unsigned char block = 0;
    for (; i < blockEnd; ++i) block = static_cast<unsigned char>(block + (text[i] == byte));
    total += block;
  }
  return total;
}

void AddSplitItem(StringList& items, std::string_view item, bool unquote) {
  // Only items containing a double quote go through UnquoteField; the others are copied as they
  // are.
  if (unquote && item.find('"') != std::string_view::npos) {
    items.push_back(UnquoteField(item));
  } else {
    items.emplace_back(item);
  }
}

constexpr size_t kFormatBufferSize = 4000;  // the result keeps at most 3999 bytes
// Each inflate call is given this many bytes of fresh output room.
constexpr unsigned kInflateChunk = 100000;

}  // namespace

// Answers the first position in [from, end) holding a or b, or end. With SSE2, 16 bytes are
// compared per step, and the lowest set bit of the movemask is the first match.
const char* FindEither(const char* from, const char* end, char a, char b) {
#ifdef __SSE2__
  const __m128i repeatedA16 = _mm_set1_epi8(a);
  const __m128i repeatedB16 = _mm_set1_epi8(b);
  for (; end - from >= 16; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i equal =
        _mm_or_si128(_mm_cmpeq_epi8(block, repeatedA16), _mm_cmpeq_epi8(block, repeatedB16));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(equal));
    if (hits != 0) return from + std::countr_zero(hits);
  }
#endif
  // Then eight bytes per step, then single bytes for the rest, so the scan never reads past end.
  for (; end - from >= 8; from += 8) {
    const uint64_t word = LoadWord(from);
    const uint64_t hits = MarkBytes(word, a) | MarkBytes(word, b);
    if (hits != 0) return from + FirstMarkedByte(hits);
  }
  while (from < end && *from != a && *from != b) ++from;
  return from;
}

// ---------------------------------------------------------------------------
// Encodings.

TextEncoding DetectEncoding(std::string_view raw) {
  const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  // Marks are tested longest first: the UTF-8 mark EF BB BF, then UTF-32, then UTF-16. The UTF-32
  // and UTF-16 marks count only when the length is a multiple of the unit width.
  if (n > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {1, false, true};
  if (n > 3 && n % 4 == 0) {
    // The little-endian UTF-32 mark begins with the same FF FE as the UTF-16 one, so it must be
    // tested first. An 8-byte text starting FF FE 00 00 is read as UTF-32.
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return {4, true, true};
    if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return {4, false, true};
  }
  if (n > 1 && n % 2 == 0) {
    if (b[0] == 0xFE && b[1] == 0xFF) return {2, false, true};
    if (b[0] == 0xFF && b[1] == 0xFE) return {2, true, true};
  }
  // Without a mark, three zero bytes at unit offset 1 mean little-endian UTF-32 and at offset 0
  // big-endian.
  if (n % 4 == 0) {
    const size_t run = FindUtf32ZeroRun(raw);
    if (run != std::string_view::npos) return {4, run % 4 == 1, false};
  }
  if (n % 2 == 0 && n > 0) {
    // Any zero byte in an even-length text is taken as UTF-16. A zero at an odd offset is the high
    // byte of a little-endian unit, as in 'A' written 41 00.
    const void* zero = std::memchr(b, 0, n);
    if (zero != nullptr) {
      const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(zero) - b);
      return {2, offset % 2 == 1, false};
    }
  }
  return {1, false, false};
}

std::string DecodeText(std::string_view raw, const TextEncoding& encoding) {
  const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  const size_t width = static_cast<size_t>(encoding.width);
  if (width != 2 && width != 4) {
    // A width-1 text with a mark loses its three mark bytes. A text that is only the mark gives
    // the empty text.
    if (!encoding.hasBom) return std::string(raw);
    return n > 3 ? std::string(raw.substr(3)) : std::string();
  }
  // A length that is not a multiple of the width gives the empty text, as does a text holding only
  // its mark.
  if (n % width != 0) return {};
  const size_t start = encoding.hasBom ? width : 0;
  if (n <= start) return {};
  const unsigned char* units = b + start;
  const size_t count = (n - start) / width;
  // Only the two low-order bytes of a 32-bit unit are used.
  if (width == 2 && encoding.littleEndian) {
    return Utf16ToUtf8(
        count, [units](size_t i) { return char32_t(units[2 * i] | units[2 * i + 1] << 8); });
  }
  if (width == 2) {
    return Utf16ToUtf8(
        count, [units](size_t i) { return char32_t(units[2 * i] << 8 | units[2 * i + 1]); });
  }
  if (encoding.littleEndian) {
    return Utf16ToUtf8(
        count, [units](size_t i) { return char32_t(units[4 * i] | units[4 * i + 1] << 8); });
  }
  // Big-endian UTF-32 keeps its two low-order bytes at offsets 2 and 3 of each unit.
  return Utf16ToUtf8(
      count, [units](size_t i) { return char32_t(units[4 * i + 2] << 8 | units[4 * i + 3]); });
}

// UTF-8 without a mark, or any text with no zero byte and no mark, comes back unchanged.
std::string ToUtf8(std::string_view raw) { return DecodeText(raw, DetectEncoding(raw)); }

uint64_t Utf16Length(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  uint64_t units = 0;
  while (p < end) {
    if (end - p >= 8) {
      // ASCII bytes count one unit each; skip them a word at a time.
      const uint64_t high = LoadWord(p) & kHighBits;
      // high marks the bytes with their top bit set. The index of the first marked byte is the
      // number of ASCII bytes before it, so p then stops on the non-ASCII byte to decode.
      const size_t ascii = high == 0 ? 8 : FirstMarkedByte(high);
      p += ascii;
      units += ascii;
      if (ascii == 8) continue;
    } else if (*p < 0x80) {
      ++p;
      ++units;
      continue;
    }
    char32_t codePoint;
    const size_t length = DecodeUtf8(p, end, codePoint);
    // Malformed UTF-8 makes the whole answer 0, the same as for empty text.
    if (length == 0) return 0;
    p += length;
    // Code points from U+10000 need a surrogate pair, which is two units.
    units += codePoint >= 0x10000 ? 2 : 1;
  }
  return units;
}

bool IsAscii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 32) {
    // The four words are ORed together, so one test of the high bits covers 32 bytes.
    const uint64_t any = LoadWord(p) | LoadWord(p + 8) | LoadWord(p + 16) | LoadWord(p + 24);
    if ((any & kHighBits) != 0) return false;
    p += 32;
    n -= 32;
  }
  for (; n > 0; ++p, --n) {
    if ((static_cast<unsigned char>(*p) & 0x80) != 0) return false;
  }
  return true;
}

std::u16string FromCodePage(std::string_view bytes, unsigned codePage) {
  // Only the UTF-8 code page is handled; any other gives the empty text.
  if (codePage != kCodePageUtf8) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  std::u16string wide;
  wide.reserve(bytes.size());
  while (p < end) {
    char32_t codePoint;
    const size_t length = DecodeUtf8(p, end, codePoint);
    // A malformed sequence discards everything converted so far.
    if (length == 0) return {};
    AppendUtf16(wide, codePoint);
    p += length;
  }
  return wide;
}

std::u16string Utf8ToWide(std::string_view text) { return FromCodePage(text, kCodePageUtf8); }

std::string WideToUtf8(std::u16string_view wide) {
  return Utf16ToUtf8(wide.size(), [wide](size_t i) { return char32_t(wide[i]); });
}

int Utf8SequenceLength(unsigned char lead) { return Tables().sequenceLength[lead]; }

bool IsAlphaAt(std::string_view text, size_t position) {
  if (position >= text.size()) return false;
  const size_t length = Tables().sequenceLength[static_cast<unsigned char>(text[position])];
  // A stray byte, or a sequence cut off by the text's end, is not a letter.
  if (length == 0 || length > text.size() - position) return false;
  const std::u16string wide = Utf8ToWide(text.substr(position, length));
  // Utf8ToWide answers empty for a malformed sequence, which then counts as no letter. Otherwise
  // the first UTF-16 unit is classified in the Unicode locale.
  return !wide.empty() && iswalpha_l(static_cast<wint_t>(wide[0]), UnicodeLocale()) != 0;
}

// ---------------------------------------------------------------------------
// Case.

std::string ToLower(std::string_view text) {
  // The table maps only ASCII letters; bytes of multibyte characters are above 0x7F and stay as
  // they are.
  const auto& lower = Tables().lower;
  std::string out(text);
  for (char& c : out) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  return out;
}

std::string ToUpper(std::string_view text) {
  const auto& upper = Tables().upper;
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
  return out;
}

// The lengths must match because the byte maps never change a length.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& lower = Tables().lower;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

// Orders by lowered byte value, and a prefix sorts before the longer text: "ab" comes before
// "AbC".
bool LessIgnoreCase(std::string_view a, std::string_view b) {
  const auto& lower = Tables().lower;
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = lower[static_cast<unsigned char>(a[i])];
    const unsigned char y = lower[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string ToLowerUnicode(std::string_view text) {
  // Malformed UTF-8 gives an empty wide text and so an empty result.
  const std::u16string wide = Utf8ToWide(text);
  const locale_t locale = UnicodeLocale();
  std::u16string lowered;
  lowered.reserve(wide.size());
  // The conversion above is strict, so every surrogate here is paired.
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t codePoint = wide[i];
    if (IsHighSurrogate(codePoint)) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    // towlower_l works on whole code points, which is why pairs are combined first. AppendUtf16
    // splits the lowered code point again.
    AppendUtf16(lowered, static_cast<char32_t>(towlower_l(static_cast<wint_t>(codePoint), locale)));
  }
  return WideToUtf8(lowered);
}

std::string FoldCase(std::string_view text) {
  const FoldingMap& foldings = Foldings();
  std::u16string folded;
  // Each UTF-16 unit is looked up on its own. Units without an entry, surrogates among them, are
  // kept, and a full folding may replace one unit with several. Malformed UTF-8 folds to the empty
  // text.
  for (char16_t unit : Utf8ToWide(text)) {
    const auto found = foldings.find(unit);
    if (found != foldings.end()) {
      folded += found->second;
    } else {
      folded += unit;
    }
  }
  return WideToUtf8(folded);
}

// Two malformed texts both fold to empty and so compare equal.
bool EqualsFolded(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

// ---------------------------------------------------------------------------
// Line breaks.

std::string DetectLineBreak(std::string_view text, const std::string& fallback) {
  // Only the first line break decides: LF gives "\n", CR followed by LF gives "\r\n" and a lone CR
  // gives "\r". Text without any break gives fallback.
  const size_t first = text.find_first_of("\r\n");
  if (first == std::string_view::npos) return fallback;
  if (text[first] == '\n') return "\n";
  if (first + 1 < text.size() && text[first + 1] == '\n') return "\r\n";
  return "\r";
}

std::string NormalizeLineBreaks(std::string_view text) {
  // Each CR becomes an LF and swallows an LF right after it, so the result is
  // never longer than the text.
  std::string out(text.size(), '\0');
  char* write = out.data();
  const char* read = text.data();
  const char* const end = read + text.size();
  while (read < end) {
    const auto* cr =
        static_cast<const char*>(std::memchr(read, '\r', static_cast<size_t>(end - read)));
    // memchr jumps to the next CR, and the bytes before it, LFs included, are copied in one block.
    const char* const stop = cr != nullptr ? cr : end;
    std::memcpy(write, read, static_cast<size_t>(stop - read));
    write += stop - read;
    if (cr == nullptr) break;
    *write++ = '\n';
    read = cr + 1;
    // CR LF becomes one LF, so "a\r\nb\rc" gives "a\nb\nc".
    if (read < end && *read == '\n') ++read;
  }
  out.resize(static_cast<size_t>(write - out.data()));
  return out;
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  // Reserves roughly one extra byte per 16 for the CRs that may be added.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A lone CR, CR LF and a lone LF all become CR LF: "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n".
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

void EnsureTrailingLf(std::string& text) {
  // Empty text stays empty.
  if (!text.empty() && text.back() != '\n') text += '\n';
}

void StripTrailingLf(std::string& text) {
  if (text.empty() || text.back() != '\n') return;
  text.pop_back();
  // Removes one line ending, LF or CR LF; a trailing CR without an LF is kept.
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

// ---------------------------------------------------------------------------
// Splitting, joining, quoting.

StringList Split(std::string_view text, std::string_view delimiter) {
  StringList items;
  // Empty text gives no items, and an empty delimiter gives the whole text as one item. Otherwise
  // n delimiters give n + 1 items: "a,,b" split on "," gives "a", "" and "b".
  if (text.empty()) return items;
  if (delimiter.empty()) {
    items.emplace_back(text);
    return items;
  }
  size_t start = 0;
  for (size_t found; (found = text.find(delimiter, start)) != std::string_view::npos;
       start = found + delimiter.size()) {
    items.emplace_back(text.substr(start, found - start));
  }
  items.emplace_back(text.substr(start));
  return items;
}

StringList SplitQuoted(std::string_view text, char separator) {
  StringList items;
  if (text.empty()) return items;
  // One item per separator plus one is the most the split can give, because separators inside
  // quotes do not split.
  items.reserve(CountByte(text, separator) + 1);
  // With a line separator the items are lines and keep their quotes; with any other separator, CSV
  // fields are unquoted.
  const bool unquote = separator != '\n';
  const char* const end = text.data() + text.size();
  const char* itemStart = text.data();
  bool inQuotes = false;  // an odd number of double quotes in the item so far
  for (const char* scan = itemStart;;) {
    // Only quotes and separators matter. inQuotes flips on each quote, so a doubled quote inside a
    // field flips it twice and leaves it unchanged.
    scan = FindEither(scan, end, '"', separator);
    if (scan == end) {
      AddSplitItem(items, std::string_view(itemStart, static_cast<size_t>(end - itemStart)),
                   unquote);
      break;
    }
    if (*scan == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      // A separator outside quotes ends the item; inside quotes it belongs to the field.
      // "a,\"b,c\",d" splits into a, then b,c, then d.
      AddSplitItem(items, std::string_view(itemStart, static_cast<size_t>(scan - itemStart)),
                   unquote);
      itemStart = scan + 1;
      // A separator as the last byte leaves an empty last item: "a," gives "a" and "".
      if (itemStart == end) {
        items.emplace_back();
        break;
      }
    }
    ++scan;
  }
  return items;
}

std::string Join(const StringList& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string JoinCsv(const StringList& items, char separator) {
  // Lines are joined as they are, without quoting.
  if (separator == '\n') return Join(items, "\n");
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += CsvQuote(items[i], separator);
  }
  return out;
}

std::string CsvQuote(std::string_view field, char separator) {
  std::string doubled(field);
  // ReplaceAll doubles every quote and answers how many it doubled. A field with a quote, the
  // separator, a control byte or any byte above 0x7F is then wrapped, so a"b becomes "a""b".
  const bool quoted = ReplaceAll(doubled, "\"", "\"\"") > 0 ||
                      std::any_of(doubled.begin(), doubled.end(), [separator](char c) {
                        const auto byte = static_cast<unsigned char>(c);
                        return c == separator || IsClassicControl(byte) || byte >= 0x80;
                      });
  return quoted ? InDoubleQuotes(doubled) : doubled;
}

std::string Unquote(std::string_view text) {
  // Strips one pair of enclosing quotes. A lone '"' has size 1 and is kept.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

std::string UnquoteField(std::string_view text) {
  std::string field = Unquote(text);
  // Turns each doubled quote back into one, undoing CsvQuote.
  ReplaceAll(field, "\"\"", "\"");
  return field;
}

std::string Quote(std::string_view text) {
  // Text that already starts with a quote is taken as quoted and returned unchanged.
  if (!text.empty() && text.front() == '"') return std::string(text);
  return InDoubleQuotes(text);
}

// ---------------------------------------------------------------------------
// Search and replace.

std::string Replace(std::string_view text, std::string_view search, std::string_view replacement,
                    bool all) {
  // An empty search would match at every position.
  if (search.empty()) FW_THROW(FWEValueRequired, "search string");
  // A search equal to its replacement changes nothing, so a copy is returned.
  if (search == replacement) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t position = 0;
  for (size_t found; (found = text.find(search, position)) != std::string_view::npos;) {
    out.append(text, position, found - position);
    out += replacement;
    position = found + search.size();
    // With all false, only the first match is replaced.
    if (!all) break;
  }
  out.append(text, position);
  return out;
}

unsigned ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  if (search.empty()) FW_THROW(FWEValueRequired, "search string");
  // Matches do not overlap, and the scan resumes after each replacement, so a replacement
  // containing search is not searched again: "a" to "aa" in "aa" gives "aaaa" and answers 2. text
  // is swapped only when something was replaced.
  if (search == replacement) return 0;
  unsigned count = 0;
  std::string out;
  size_t position = 0;
  for (size_t found; (found = text.find(search, position)) != std::string::npos;) {
    if (count == 0) out.reserve(text.size());
    out.append(text, position, found - position);
    out += replacement;
    position = found + search.size();
    ++count;
  }
  if (count > 0) {
    out.append(text, position);
    text.swap(out);
  }
  return count;
}

std::string Translate(std::string_view text, std::string_view fromSet, std::string_view toSet) {
  std::string out(text);
  // One pass per fromSet character in order, each pass working on the last one's result. So
  // Translate("ab", "ab", "ba") first gives "bb" and then "aa".
  for (size_t i = 0; i < fromSet.size(); ++i) {
    // Past the end of the to-set its last character stands in; an empty
    // to-set removes the characters.
    const std::string_view replacement = toSet.empty()      ? std::string_view()
                                         : i < toSet.size() ? toSet.substr(i, 1)
                                                            : toSet.substr(toSet.size() - 1);
    ReplaceAll(out, fromSet.substr(i, 1), replacement);
  }
  return out;
}

// ---------------------------------------------------------------------------
// White space, width, escaping, formatting.

std::string TrimLeft(std::string_view text) {
  // Only the six classic white-space bytes are trimmed; other spaces are kept.
  size_t start = 0;
  while (start < text.size() && IsClassicSpace(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsClassicSpace(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string Truncate(std::string_view text, size_t maximum) {
  if (text.size() <= maximum) return std::string(text);
  // The result never exceeds maximum bytes. With room, the last three are "...": "abcdefgh" with 6
  // gives "abc...". With 3 or less the text is simply cut.
  if (maximum > 3) return std::string(text.substr(0, maximum - 3)) + "...";
  return std::string(text.substr(0, maximum));
}

std::string EscapeNonPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII, CR and LF pass unchanged. Every other byte becomes "<XX>" in upper-case
    // hex, so a tab gives "<09>".
    if ((byte >= 0x20 && byte <= 0x7E) || c == '\r' || c == '\n') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "<%2.2X>", byte);
      out += escaped;
    }
  }
  return out;
}

std::string PrefixLines(std::string_view text, std::string_view prefix) {
  // The prefix goes before the first line and after every LF, so a text ending in LF ends with a
  // bare prefix.
  std::string out(prefix);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += prefix;
  }
  return out;
}

std::string Format(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf answers the length the whole output needs, which can exceed the buffer, so the copy
  // is capped to what was written before the terminator. A negative answer gives the empty text.
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0) return {};
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

std::string Inflate(std::string_view data, bool gzip, size_t maximum) {
  z_stream stream{};
  // Window bits 31 (15 plus 16) make zlib expect a gzip header and trailer; 15 expects a zlib
  // header.
  if (inflateInit2(&stream, gzip ? 31 : 15) != Z_OK) return {};
  std::string out;
  auto* next = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  size_t remaining = data.size();
  for (;;) {
    if (stream.avail_in == 0 && remaining > 0) {
      // avail_in is a uInt, so input longer than UINT_MAX is fed in slices, each once the previous
      // one is used up.
      const auto feed = static_cast<uInt>(std::min<size_t>(remaining, UINT_MAX));
      stream.next_in = next;
      stream.avail_in = feed;
      next += feed;
      remaining -= feed;
    }
    const size_t before = out.size();
    // Each pass grows the output by one chunk and then shrinks it back to what inflate wrote.
    out.resize(before + kInflateChunk);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream.avail_out = kInflateChunk;
    const int status = inflate(&stream, Z_NO_FLUSH);
    out.resize(before + kInflateChunk - stream.avail_out);
    if (status != Z_OK) break;  // the end of the stream, or an error
    // The limit is tested only after a whole chunk, so out may pass maximum by up to one chunk
    // before the final cut.
    if (out.size() >= maximum) break;
    // Room left over with all input used means the data ended before the stream did.
    if (stream.avail_out != 0 && stream.avail_in == 0 && remaining == 0) break;
  }
  inflateEnd(&stream);
  // After an error, whatever was inflated before it is returned; no error is reported.
  if (out.size() > maximum) out.resize(maximum);
  return out;
}

}  // namespace FWStringUtils
