/*
 * Tests FWStringUtils in several areas: detecting text encodings and decoding them to UTF-8, and
 * checking UTF-8 strictly and converting it to and from UTF-16. It also covers ASCII and Unicode
 * case handling, line breaks, CSV-style splitting and quoting, search and replace, trimming and
 * formatting, and zlib/gzip inflation. Most tests run a table of named cases in a loop under
 * SCOPED_TRACE, so a failure names its case. Helpers in the anonymous namespaces build the inputs.
 * Bytes and Utf16 spell out raw bytes, and kInvalidUtf8 feeds every strict conversion at once.
 * SampleText and Deflate produce compressed data through zlib, so Inflate's output can be compared
 * with the text that went in.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <initializer_list>
#include <string>

#include "FWException.h"
#include "FWStringUtils.h"

using namespace FWStringUtils;

namespace {

// A byte string from byte values, so that zero bytes and high bytes read clearly.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  // Appending one char at a time keeps zero bytes that a string literal would end at. The cast
  // maps values 0x80 to 0xFF onto char.
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// ASCII text as UTF-16 without a byte-order mark.
std::string Utf16(std::string_view ascii, bool littleEndian) {
  std::string raw;
  // Each ASCII byte becomes one 16-bit unit, with the zero byte second for little-endian and first
  // for big-endian. For example, "AB" becomes 41 00 42 00 for little-endian. This only holds for
  // ASCII input, where each byte is one code unit.
  for (char c : ascii) raw += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return raw;
}

// Malformed UTF-8, each rejected by every strict conversion.
struct InvalidUtf8Case {
  const char* name;
  std::string text;
};

// A strict conversion must return an empty result for the whole text, not the valid prefix before
// the bad bytes. The "truncated after a long ASCII run" case puts the broken sequence behind 40
// ASCII bytes, so rejection is also checked well past the start of the text.
const InvalidUtf8Case kInvalidUtf8[] = {
    {"stray continuation byte", "a\x80"},
    {"overlong two-byte NUL", "\xC0\x80"},
    {"overlong two-byte 7F", "\xC1\xBF"},
    {"overlong three-byte", "\xE0\x80\x80"},
    {"overlong three-byte 7FF", "\xE0\x9F\xBF"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
    {"encoded high surrogate", "\xED\xA0\x80"},
    {"encoded low surrogate", "\xED\xBF\xBF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead F5", "\xF5\x80\x80\x80"},
    {"lead F8", "\xF8\x88\x80\x80\x80"},
    {"lead FF", "\xFF"},
    {"truncated two-byte at end", "abc\xC3"},
    {"truncated three-byte at end", "\xE2\x82"},
    {"truncated four-byte at end", "\xF0\x9F\x98"},
    {"truncated after a long ASCII run", std::string(40, 'x') + "\xF0\x9F"},
    {"lead followed by ASCII", "\xC3!"},
    {"three-byte with ASCII third byte", "\xE2\x82!"},
    {"Windows-1252 accented letter", "M\xFCller"},
};

// The expected TextEncoding is written in the field order width, littleEndian, hasBom, which is
// the order of the comparisons in the detection test.
struct EncodingCase {
  const char* name;
  std::string raw;
  TextEncoding expected;
};

}  // namespace

// --- Encodings -------------------------------------------------------------

TEST(FWStringUtilsTest, DetectEncodingFollowsTheRulesInOrder) {
  // A byte-order mark is checked first, and the four-byte mark FF FE 00 00 beats the UTF-16LE mark
  // that starts it. A mark only counts when the length is a multiple of its width. FF FE 41 falls
  // back to width 1, and FF FE 00 00 in six bytes becomes UTF-16LE. Without a mark, an odd length
  // means width 1, and otherwise zero bytes decide. In the "only skipped runs" case, the runs at
  // offsets 2 and 3 are skipped, and the first zero at even offset 2 gives big-endian UTF-16.
  const EncodingCase cases[] = {
      {"empty", "", {1, false, false}},
      {"UTF-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), {1, false, true}},
      {"UTF-8 mark and text", Bytes({0xEF, 0xBB, 0xBF, 'a', 'b'}), {1, false, true}},
      {"two bytes of the UTF-8 mark", Bytes({0xEF, 0xBB}), {1, false, false}},
      {"UTF-16LE mark", Bytes({0xFF, 0xFE, 0x41, 0x00}), {2, true, true}},
      {"UTF-16BE mark", Bytes({0xFE, 0xFF, 0x00, 0x41}), {2, false, true}},
      {"UTF-16LE mark alone", Bytes({0xFF, 0xFE}), {2, true, true}},
      {"UTF-32LE mark wins over UTF-16", Bytes({0xFF, 0xFE, 0x00, 0x00}), {4, true, true}},
      {"UTF-32BE mark", Bytes({0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}), {4, false, true}},
      {"UTF-16 mark with odd length", Bytes({0xFF, 0xFE, 0x41}), {1, false, false}},
      {"UTF-32 mark with length 6 is UTF-16", Bytes({0xFF, 0xFE, 0, 0, 0x41, 0}), {2, true, true}},
      {"UTF-16LE without mark", Bytes({0x41, 0x00, 0x42, 0x00}), {2, true, false}},
      {"UTF-16BE without mark, length 6",
       Bytes({0x00, 0x41, 0x00, 0x42, 0x00, 0x43}),
       {2, false, false}},
      {"UTF-32BE without mark", Bytes({0, 0, 0, 0x41, 0, 0, 0, 0x42}), {4, false, false}},
      {"UTF-32LE without mark", Bytes({0x41, 0, 0, 0, 0x42, 0, 0, 0}), {4, true, false}},
      {"odd length with zero bytes", Bytes({0x41, 0x00, 0x42}), {1, false, false}},
      {"skipped run, then an overlapping run decides",
       Bytes({'a', 'b', 'c', 0, 0, 0, 0, 0}),
       {4, false, false}},
      {"only skipped runs fall through to UTF-16",
       Bytes({'a', 'b', 0, 0, 0, 0, 'c', 'd'}),
       {2, false, false}},
      {"long UTF-16LE without mark", Utf16("Phone;Country\nAB", true), {2, true, false}},
      {"long UTF-16BE without mark", Utf16("Phone;Country\nAB", false), {2, false, false}},
      {"plain ASCII", "Phone;Country\n", {1, false, false}},
      {"8-bit code page", "M\xFCller;DE\n", {1, false, false}},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TextEncoding found = DetectEncoding(c.raw);
    EXPECT_EQ(c.expected.width, found.width);
    EXPECT_EQ(c.expected.littleEndian, found.littleEndian);
    EXPECT_EQ(c.expected.hasBom, found.hasBom);
  }
}

TEST(FWStringUtilsTest, DetectEncodingJudgesAZeroRunByItsOffset) {
  // A run of three zero bytes at every offset of a longer text: offsets 0 and
  // 1 modulo 4 mean UTF-32, others are skipped and the first zero byte then
  // decides between UTF-16 byte orders.
  for (size_t offset = 0; offset + 3 <= 40; ++offset) {
    SCOPED_TRACE(offset);
    // Forty bytes is a multiple of both 2 and 4, so neither wider width is excluded by length. The
    // loop bound keeps all three zeros inside the text.
    std::string raw(40, 'x');
    raw.replace(offset, 3, 3, '\0');
    const TextEncoding found = DetectEncoding(raw);
    // A UTF-32BE character starts with its three zero bytes, and a UTF-32LE character ends with
    // them. That puts such a run at offset 0 or 1 modulo 4, so offset 5 gives UTF-32LE. For
    // offsets 2 and 3 the first zero byte's offset decides: even means big-endian, odd means
    // little-endian.
    switch (offset % 4) {
      case 0:
        EXPECT_EQ((TextEncoding{4, false, false}), found);
        break;
      case 1:
        EXPECT_EQ((TextEncoding{4, true, false}), found);
        break;
      case 2:
        EXPECT_EQ((TextEncoding{2, false, false}), found);
        break;
      default:
        EXPECT_EQ((TextEncoding{2, true, false}), found);
        break;
    }
  }
}

TEST(FWStringUtilsTest, DecodeTextConvertsEachWidthToUtf8) {
  struct Case {
    const char* name;
    std::string raw;
    TextEncoding encoding;
    std::string expected;
  };
  // DecodeText trusts the encoding it is given. With hasBom set, it drops the mark without
  // checking it, so "ab" at width 1 comes out empty. Width-1 bytes pass through unvalidated. A
  // length that is not a multiple of the width gives an empty result. Unpaired surrogates become
  // U+FFFD. For UTF-32, only the low 16 bits are kept: 00 01 F6 00 is 0x1F600, which is cut to
  // 0xF600 and written as three bytes.
  const Case cases[] = {
      {"UTF-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), {1, false, true}, ""},
      {"UTF-8 mark dropped", Bytes({0xEF, 0xBB, 0xBF, 'a', 'b'}), {1, false, true}, "ab"},
      {"marked width 1 shorter than a mark", "ab", {1, false, true}, ""},
      {"width 1 bytes unchanged", "M\xFCller\xFF", {1, false, false}, "M\xFCller\xFF"},
      {"UTF-16BE with mark", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}), {2, false, true}, "AB"},
      {"UTF-16LE with mark",
       Bytes({0xFF, 0xFE, 0x41, 0x00, 0xE4, 0x00, 0xAC, 0x20}),
       {2, true, true},
       "A\xC3\xA4\xE2\x82\xAC"},
      {"UTF-16BE without mark",
       Bytes({0x00, 0x41, 0x00, 0x42, 0x00, 0x43}),
       {2, false, false},
       "ABC"},
      {"UTF-16 mark alone", Bytes({0xFF, 0xFE}), {2, true, true}, ""},
      {"UTF-16 of odd length", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), {2, true, true}, ""},
      {"UTF-16 empty", "", {2, true, false}, ""},
      {"surrogate pair becomes four bytes",
       Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}),
       {2, true, true},
       "\xF0\x9F\x98\x80"},
      {"unpaired high surrogate at the end",
       Bytes({0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8}),
       {2, true, true},
       "A\xEF\xBF\xBD"},
      {"lone low surrogate", Bytes({0x00, 0xDC, 0x5A, 0x00}), {2, true, false}, "\xEF\xBF\xBDZ"},
      {"UTF-32LE with mark",
       Bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0, 0xE4, 0, 0, 0}),
       {4, true, true},
       "A\xC3\xA4"},
      {"UTF-32BE without mark", Bytes({0, 0, 0, 0x41, 0, 0, 0, 0x42}), {4, false, false}, "AB"},
      {"UTF-32 keeps only the low 16 bits",
       Bytes({0x00, 0x01, 0xF6, 0x00}),
       {4, false, false},
       "\xEF\x98\x80"},
      {"UTF-32 length not a multiple of 4", Bytes({0, 0, 0, 0x41, 0, 0}), {4, false, false}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, DecodeText(c.raw, c.encoding));
  }
}

TEST(FWStringUtilsTest, ToUtf8DetectsAndDecodes) {
  EXPECT_EQ("ab", ToUtf8(Bytes({0xFE, 0xFF, 0x00, 'a', 0x00, 'b'})));
  // This input has no mark, an even length, and its first zero at odd offset 1, so it is detected
  // as UTF-16LE. The unit 0x00FC then becomes a two-byte UTF-8 sequence.
  EXPECT_EQ("M\xC3\xBCller", ToUtf8(Bytes({'M', 0, 0xFC, 0, 'l', 0, 'l', 0, 'e', 0, 'r', 0})));
  EXPECT_EQ("plain", ToUtf8("plain"));
  EXPECT_EQ("", ToUtf8(""));
}

TEST(FWStringUtilsTest, Utf16LengthCountsCodeUnitsOfValidText) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t expected;
  };
  // Length is counted in UTF-16 units, so each four-byte sequence counts 2. The mixed case totals
  // 26, and the boundary case totals 11: seven BMP characters plus two characters above the BMP.
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"long ASCII", std::string(1000, 'a'), 1000},
      {"two-byte", "\xC3\xA4", 1},
      {"three-byte", "\xE2\x82\xAC", 1},
      {"four-byte is a surrogate pair", "\xF0\x9F\x98\x80", 2},
      {"mixed after a long run",
       std::string(13, 'a') + "\xC3\xA4" + std::string(9, 'b') + "\xF0\x9F\x98\x80" + "c",
       13 + 1 + 9 + 2 + 1},
      {"boundaries",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       1 + 1 + 1 + 1 + 1 + 1 + 1 + 2 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Utf16Length(c.text));
  }
}

TEST(FWStringUtilsTest, StrictConversionsRejectMalformedUtf8) {
  for (const InvalidUtf8Case& c : kInvalidUtf8) {
    SCOPED_TRACE(c.name);
    // A malformed text counts as length 0, even when valid characters come before the fault;
    // "a\x80" gives 0, not 1.
    EXPECT_EQ(0u, Utf16Length(c.text));
    EXPECT_EQ(u"", Utf8ToWide(c.text));
    EXPECT_EQ(u"", FromCodePage(c.text, kCodePageUtf8));
    EXPECT_EQ("", ToLowerUnicode(c.text));
    EXPECT_EQ("", FoldCase(c.text));
  }
}

TEST(FWStringUtilsTest, Utf8ToWideDecodesEveryLength) {
  EXPECT_EQ(u"", Utf8ToWide(""));
  EXPECT_EQ(u"a\u00E4\u20AC\U0001F600", Utf8ToWide("a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_EQ(u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF",
            Utf8ToWide("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"));
  // The std::string length argument puts the leading zero byte into the input, and the conversion
  // keeps it as a zero unit instead of stopping there.
  EXPECT_EQ(std::u16string(1, u'\0') + u"a", Utf8ToWide(std::string("\0a", 2)));
}

TEST(FWStringUtilsTest, FromCodePageSupportsOnlyUtf8) {
  EXPECT_EQ(u"M\u00FCller", FromCodePage("M\xC3\xBCller", kCodePageUtf8));
  // Any code page other than kCodePageUtf8 yields an empty result, even for pure ASCII text.
  EXPECT_EQ(u"", FromCodePage("Muller", 1252));
}

TEST(FWStringUtilsTest, WideToUtf8PairsSurrogatesAndReplacesUnpairedOnes) {
  struct Case {
    const char* name;
    std::u16string wide;
    std::string expected;
  };
  // A high surrogate pairs only with the low surrogate that comes right after it; any other
  // surrogate becomes EF BF BD. In "two highs then a low", the first high is replaced and the
  // second pairs with the low. A low surrogate can never start a pair, so "low before high"
  // replaces both units.
  const Case cases[] = {
      {"empty", u"", ""},
      {"BMP", u"a\u00E4\u20AC", "a\xC3\xA4\xE2\x82\xAC"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"high before a non-surrogate", u"\xD83Dz", "\xEF\xBF\xBDz"},
      {"two highs then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"low before high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"zero unit", std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, WideToUtf8(c.wide));
  }
}

TEST(FWStringUtilsTest, WideToUtf8AndBackIsLosslessForValidText) {
  const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 " + std::string(100, 'z');
  // The text includes two-, three- and four-byte characters, so the surrogate-pair path is covered
  // in both directions.
  EXPECT_EQ(text, WideToUtf8(Utf8ToWide(text)));
}

TEST(FWStringUtilsTest, IsAsciiChecksEveryByte) {
  EXPECT_TRUE(IsAscii(""));
  EXPECT_TRUE(IsAscii("abc\x7F"));
  EXPECT_TRUE(IsAscii(std::string(100, 'a')));
  // The high byte is placed at the first and last positions and on either side of the 8-, 32- and
  // 64-byte boundaries of the 100-byte text.
  for (size_t position : {0, 7, 8, 31, 32, 33, 63, 99}) {
    SCOPED_TRACE(position);
    std::string text(100, 'a');
    text[position] = '\x80';
    EXPECT_FALSE(IsAscii(text));
  }
}

TEST(FWStringUtilsTest, Utf8SequenceLengthFollowsTheLeadByte) {
  // Continuation bytes 80 to BF, C0 and C1, and F8 to FF report length 0. F5 to F7 still report 4,
  // so rejecting lead F5 is left to the full validation exercised by kInvalidUtf8.
  const std::pair<int, int> cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
      {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0},
  };
  for (const auto& [lead, length] : cases) {
    SCOPED_TRACE(lead);
    EXPECT_EQ(length, Utf8SequenceLength(static_cast<unsigned char>(lead)));
  }
}

TEST(FWStringUtilsTest, IsAlphaAtTestsTheCharacterAtAPosition) {
  struct Case {
    const char* name;
    std::string text;
    size_t position;
    bool expected;
  };
  // The position must point at a lead byte of a complete, well-formed sequence. Continuation
  // bytes, truncated or malformed sequences, and positions at or past the end all give false. A
  // four-byte character is judged by its UTF-16 high surrogate, which is not a letter, so the
  // result is false.
  const Case cases[] = {
      {"ASCII letter", "1a", 1, true},
      {"digit", "1a", 0, false},
      {"punctuation", "-", 0, false},
      {"accented letter", "\xC3\xA4", 0, true},
      {"Greek capital sigma", "x\xCE\xA3", 1, true},
      {"Cyrillic letter", "\xD0\x96", 0, true},
      {"continuation byte", "\xC3\xA4", 1, false},
      {"euro sign", "\xE2\x82\xAC", 0, false},
      {"sequence runs past the end", "a\xC3", 1, false},
      {"malformed sequence", "\xE0\x80\x80", 0, false},
      {"position at the end", "ab", 2, false},
      {"position beyond the end", "ab", 9, false},
      {"empty text", "", 0, false},
      {"character above the BMP tests its high surrogate", "\xF0\x9D\x90\x80", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, IsAlphaAt(c.text, c.position));
  }
}

TEST(FWStringUtilsTest, IsAlphaAtIgnoresTheGlobalLocale) {
  // The process runs in the "C" locale, where the C library knows no
  // non-ASCII letters; the test must still see one.
  ASSERT_EQ(std::string("C"), std::setlocale(LC_CTYPE, nullptr));
  EXPECT_TRUE(IsAlphaAt("\xC3\xA9", 0));
  EXPECT_EQ("\xC3\xA9", ToLowerUnicode("\xC3\x89"));
}

// --- Case ------------------------------------------------------------------

TEST(FWStringUtilsTest, AsciiCaseConversionTouchesOnlyAsciiLetters) {
  // Only A to Z and a to z change. The bytes @, [, ` and { sit right beside the letter ranges in
  // ASCII and stay as they are, as do the bytes of non-ASCII letters.
  EXPECT_EQ("hello, world 42 \xC3\x84@[`{", ToLower("HeLLo, World 42 \xC3\x84@[`{"));
  EXPECT_EQ("HELLO, WORLD 42 \xC3\xA4@[`{", ToUpper("HeLLo, World 42 \xC3\xA4@[`{"));
  EXPECT_EQ("", ToLower(""));
  EXPECT_EQ(std::string("a\0b", 3), ToLower(std::string("A\0B", 3)));
}

TEST(FWStringUtilsTest, EqualsIgnoreCaseFoldsOnlyAsciiLetters) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    bool expected;
  };
  // @ and ` differ by 0x20, just as upper- and lower-case letters do, so this case shows that case
  // folding applies only to letters.
  const Case cases[] = {
      {"ASCII", "Express", "EXPRESS", true},
      {"both empty", "", "", true},
      {"accented letter", "\xC3\xA4", "\xC3\x84", false},
      {"different length", "abc", "ab", false},
      {"different letters", "abc", "abd", false},
      {"at-sign is not a letter", "@", "`", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, EqualsIgnoreCase(c.a, c.b));
  }
}

TEST(FWStringUtilsTest, LessIgnoreCaseOrdersLowerCasedBytes) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    bool expected;
  };
  // Both texts are lowered before their bytes are compared. Z becomes z, which is 0x7A, so _ at
  // 0x5F sorts first, even though uppercase Z at 0x5A is below it. Bytes compare unsigned, so 0xC3
  // sorts after z.
  const Case cases[] = {
      {"letters across case", "apple", "Banana", true},
      {"reverse", "Banana", "apple", false},
      {"equal ignoring case", "GERMANY", "germany", false},
      {"proper prefix first", "abc", "ABCD", true},
      {"longer after prefix", "ABCD", "abc", false},
      {"empty before anything", "", "a", true},
      {"both empty", "", "", false},
      {"upper-case letter compares as lower case", "_", "Z", true},
      {"bytes above 0x7F are unsigned", "z", "\xC3\xA4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, LessIgnoreCase(c.a, c.b));
  }
}

TEST(FWStringUtilsTest, ToLowerUnicodeLowersEveryScript) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Unlike FoldCase, ToLowerUnicode also lowers a character above the BMP.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "ABC def 12", "abc def 12"},
      {"German umlauts", "\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},
      {"Greek", "\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},
      {"Cyrillic", "\xD0\x96", "\xD0\xB6"},
      {"above the BMP", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
      {"no case", "\xE2\x82\xAC 1", "\xE2\x82\xAC 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ToLowerUnicode(c.text));
  }
}

TEST(FWStringUtilsTest, FoldCaseAppliesFullFoldingOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Full folding can turn one character into several, so the result can be longer than the input,
  // as with sharp s becoming "ss". Characters above the BMP are left unchanged.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "Hello", "hello"},
      {"sharp s folds to ss", "Gro\xC3\x9F", "gross"},
      {"capital sharp s uses the full folding", "\xE1\xBA\x9E", "ss"},
      {"dotted capital I uses the full folding, not the Turkic one", "\xC4\xB0", "i\xCC\x87"},
      {"ligature ffi", "\xEF\xAC\x83", "ffi"},
      {"final sigma", "\xCF\x82", "\xCF\x83"},
      {"characters above the BMP stay", "\xF0\x90\x90\x80", "\xF0\x90\x90\x80"},
      {"no folding", "\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, FoldCase(c.text));
  }
}

TEST(FWStringUtilsTest, EqualsFoldedComparesFoldedTexts) {
  // Both sides are folded before comparing. "GROSS" and the sharp-s spelling both become "gross",
  // and the final sigma folds to the ordinary sigma.
  EXPECT_TRUE(EqualsFolded("GROSS", "gro\xC3\x9F"));
  EXPECT_TRUE(EqualsFolded("\xCE\xA3", "\xCF\x82"));
  EXPECT_TRUE(EqualsFolded("", ""));
  EXPECT_FALSE(EqualsFolded("a", "b"));
  EXPECT_FALSE(EqualsFolded("a", "a "));
}

// --- Line breaks -----------------------------------------------------------

TEST(FWStringUtilsTest, DetectLineBreakLooksAtTheFirstBreak) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Only the first break decides. A CR counts as a pair only when LF follows directly, so CR CR LF
  // reports a lone CR. The caller's default comes back when the text has no CR or LF.
  const Case cases[] = {
      {"empty gives the default", "", "<default>"},
      {"no break gives the default", "abc", "<default>"},
      {"LF", "a\nb\r\n", "\n"},
      {"CR LF", "a\r\nb\n", "\r\n"},
      {"CR", "a\rb\r\n", "\r"},
      {"lone CR at the end", "abc\r", "\r"},
      {"CR CR LF", "a\r\r\n", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, DetectLineBreak(c.text, "<default>"));
  }
}

TEST(FWStringUtilsTest, NormalizeLineBreaksTurnsEveryBreakIntoLf) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // A CR directly followed by LF becomes one LF, and any other CR becomes LF. LF followed by CR
  // therefore gives two LFs, and CR CR LF gives two LFs as well.
  const Case cases[] = {
      {"empty", "", ""},
      {"no breaks", "abc", "abc"},
      {"LF stays", "a\nb\n", "a\nb\n"},
      {"CR LF", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR", "a\rb", "a\nb"},
      {"CR CR LF", "\r\r\n", "\n\n"},
      {"CR CR", "a\r\rb", "a\n\nb"},
      {"LF CR", "a\n\rb", "a\n\nb"},
      {"CR at the end", "abc\r", "abc\n"},
      {"only CR", "\r", "\n"},
      {"zero bytes kept", std::string("a\0\r\nb", 5), std::string("a\0\nb", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, NormalizeLineBreaks(c.text));
  }
}

TEST(FWStringUtilsTest, ToCrLfTurnsEveryBreakIntoCrLf) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Existing CR LF pairs stay as they are, and each lone CR or LF becomes a full CR LF pair.
  const Case cases[] = {
      {"empty", "", ""},
      {"LF", "a\nb", "a\r\nb"},
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone CR", "a\rb", "a\r\nb"},
      {"LF CR", "\n\r", "\r\n\r\n"},
      {"CR at the end", "a\r", "a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ToCrLf(c.text));
  }
}

TEST(FWStringUtilsTest, TrailingLfIsEnsuredAndStripped) {
  struct Case {
    const char* text;
    const char* ensured;
    const char* stripped;
  };
  // EnsureTrailingLf adds an LF only to non-empty text that does not already end in one, so "a\r"
  // gains an LF and ends in CR LF. StripTrailingLf removes one final LF together with a CR
  // directly before it. "a\n\n" loses only one LF, and "a\r" keeps its CR.
  const Case cases[] = {
      {"", "", ""},
      {"a", "a\n", "a"},
      {"a\n", "a\n", "a"},
      {"a\r\n", "a\r\n", "a"},
      {"a\n\n", "a\n\n", "a\n"},
      {"a\r", "a\r\n", "a\r"},
      {"\n", "\n", ""},
      {"\r\n", "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string ensured = c.text;
    EnsureTrailingLf(ensured);
    EXPECT_EQ(c.ensured, ensured);
    std::string stripped = c.text;
    StripTrailingLf(stripped);
    EXPECT_EQ(c.stripped, stripped);
  }
}

// --- Splitting, joining, quoting ------------------------------------------

TEST(FWStringUtilsTest, SplitCutsAtEveryDelimiter) {
  struct Case {
    const char* name;
    std::string text;
    std::string delimiter;
    StringList expected;
  };
  // Empty text gives no items, while text without the delimiter gives one item. An empty delimiter
  // returns the whole text. Searching resumes after each match, so "aaa" split by "aa" gives ""
  // and "a".
  const Case cases[] = {
      {"empty text", "", "\n", {}},
      {"no delimiter in the text", "x", "\n", {"x"}},
      {"empty delimiter", "a,b", "", {"a,b"}},
      {"trailing delimiter", "a\nb\n", "\n", {"a", "b", ""}},
      {"leading delimiter", "\na", "\n", {"", "a"}},
      {"adjacent delimiters", "a,,b", ",", {"a", "", "b"}},
      {"multi-byte delimiter", "a\r\nb\r\n\r\nc", "\r\n", {"a", "b", "", "c"}},
      {"non-overlapping", "aaa", "aa", {"", "a"}},
      {"quotes are not special", "\"a,b\",c", ",", {"\"a", "b\"", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Split(c.text, c.delimiter));
  }
}

TEST(FWStringUtilsTest, SplitQuotedHonoursDoubleQuotes) {
  struct Case {
    const char* name;
    std::string text;
    char separator;
    StringList expected;
  };
  // Quotes protect separators, and a doubled quote collapses to one. Quotes that open a field are
  // removed, while other quotes stay as written. With '\n' as the separator, lines keep their
  // quotes and doubled quotes untouched. An unmatched quote makes the rest of the text one item,
  // so "a,\"b," has no empty final item.
  const Case cases[] = {
      {"empty", "", ',', {}},
      {"one item", "abc", ',', {"abc"}},
      {"quoted separator", "a,\"b,c\",d", ',', {"a", "b,c", "d"}},
      {"doubled quotes", "a,\"say \"\"hi\"\"\",b", ',', {"a", "say \"hi\"", "b"}},
      {"doubled quotes without outer quotes", "x\"\"y", ',', {"x\"y"}},
      {"empty quoted field", "\"\",a", ',', {"", "a"}},
      {"trailing separator", "a,b,", ',', {"a", "b", ""}},
      {"leading separator", ",a", ',', {"", "a"}},
      {"separator alone", ",", ',', {"", ""}},
      {"unmatched quote keeps the rest", "a,\"b,c,d", ',', {"a", "\"b,c,d"}},
      {"unmatched quote with trailing separator", "a,\"b,", ',', {"a", "\"b,"}},
      {"quotes inside a field", "a\"b\",c", ',', {"a\"b\"", "c"}},
      {"semicolon", "1;\"2;3\";4", ';', {"1", "2;3", "4"}},
      {"tab", "1\t\"2\t3\"", '\t', {"1", "2\t3"}},
      {"other separators are plain bytes", "a,b;c", ';', {"a,b", "c"}},
      {"lines keep their quotes", "x\n\"a\nb\"\ny", '\n', {"x", "\"a\nb\"", "y"}},
      {"lines keep doubled quotes", "\"a\"\"b\"\n", '\n', {"\"a\"\"b\"", ""}},
      {"trailing empty lines", "a\n\n", '\n', {"a", "", ""}},
      {"CR stays in a line", "a\r\nb", '\n', {"a\r", "b"}},
      {"long items",
       std::string(20, 'a') + ",\"" + std::string(9, 'b') + "," + std::string(9, 'c') + "\"," +
           std::string(7, 'd') + ",",
       ',',
       {std::string(20, 'a'), std::string(9, 'b') + "," + std::string(9, 'c'), std::string(7, 'd'),
        ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, SplitQuoted(c.text, c.separator));
  }
}

TEST(FWStringUtilsTest, JoinPutsTheSeparatorBetweenItems) {
  EXPECT_EQ("", Join({}, ", "));
  EXPECT_EQ("a", Join({"a"}, ", "));
  EXPECT_EQ("a, , b", Join({"a", "", "b"}, ", "));
}

TEST(FWStringUtilsTest, CsvQuoteQuotesOnlyWhenNeeded) {
  struct Case {
    const char* name;
    std::string field;
    char separator;
    std::string expected;
  };
  // A field is quoted when it holds the separator, a quote, a control byte such as TAB, LF or DEL,
  // or any byte above 0x7F. A quote inside is doubled. A space, an empty field or another
  // separator needs no quotes.
  const Case cases[] = {
      {"separator", "1;2", ';', "\"1;2\""},
      {"plain", "ab", ';', "ab"},
      {"empty", "", ';', ""},
      {"other separator", "1,2", ';', "1,2"},
      {"TAB", "a\tb", ';', "\"a\tb\""},
      {"LF", "a\nb", ',', "\"a\nb\""},
      {"DEL", "a\x7F", ',', "\"a\x7F\""},
      {"accented letter", "M\xC3\xBCller", ';', "\"M\xC3\xBCller\""},
      {"quote doubled", "say \"hi\"", ';', "\"say \"\"hi\"\"\""},
      {"space is fine", "a b", ',', "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, CsvQuote(c.field, c.separator));
  }
}

TEST(FWStringUtilsTest, JoinCsvQuotesItemsExceptForLines) {
  // With '\n' as the separator, items are joined unquoted, even when they hold ';', quotes or
  // non-ASCII bytes.
  EXPECT_EQ("a;\"b;c\";;\"d\"\"\"", JoinCsv({"a", "b;c", "", "d\""}, ';'));
  EXPECT_EQ("a,b;c", JoinCsv({"a", "b;c"}, ','));
  EXPECT_EQ("a;b\nc\"d\n\xC3\xA4", JoinCsv({"a;b", "c\"d", "\xC3\xA4"}, '\n'));
  EXPECT_EQ("", JoinCsv({}, ','));
}

TEST(FWStringUtilsTest, SplitQuotedReadsWhatJoinCsvWrites) {
  const StringList fields = {"plain", "with;separator", "say \"hi\"", "", "M\xC3\xBCller", "\""};
  // Reading back must give the same list, including an empty field and a field that is a single
  // quote.
  EXPECT_EQ(fields, SplitQuoted(JoinCsv(fields, ';'), ';'));
}

TEST(FWStringUtilsTest, QuotingHelpers) {
  struct Case {
    const char* text;
    const char* unquoted;
    const char* unquotedField;
    const char* quoted;
  };
  // Unquote removes one enclosing pair only from text of at least two bytes, so a lone quote
  // stays. UnquoteField also collapses doubled quotes, even with no outer pair. Quote leaves text
  // that starts with a quote unchanged, and wraps other text without doubling its quotes, so the
  // text a" becomes "a"".
  const Case cases[] = {
      {"", "", "", "\"\""},
      {"\"", "\"", "\"", "\""},
      {"\"\"", "", "", "\"\""},
      {"\"a\"", "a", "a", "\"a\""},
      {"\"a", "\"a", "\"a", "\"a"},
      {"a\"", "a\"", "a\"", "\"a\"\""},
      {"\"a\"\"b\"", "a\"\"b", "a\"b", "\"a\"\"b\""},
      {"a\"\"b", "a\"\"b", "a\"b", "\"a\"\"b\""},
      {"ab", "ab", "ab", "\"ab\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.unquoted, Unquote(c.text));
    EXPECT_EQ(c.unquotedField, UnquoteField(c.text));
    EXPECT_EQ(c.quoted, Quote(c.text));
  }
}

// --- Search and replace ----------------------------------------------------

TEST(FWStringUtilsTest, ReplaceChangesFirstOrAllOccurrences) {
  struct Case {
    const char* name;
    std::string text;
    std::string search;
    std::string replacement;
    bool all;
    std::string expected;
  };
  // Matches do not overlap, and searching continues after the inserted replacement. That is why
  // replacing "a" with "aa" in "aaa" ends after three replacements with six bytes.
  const Case cases[] = {
      {"first only", "plain and plain", "plain", "csv", false, "csv and plain"},
      {"all", "plain and plain", "plain", "csv", true, "csv and csv"},
      {"not found", "abc", "x", "y", true, "abc"},
      {"search equals replacement", "abc", "b", "b", true, "abc"},
      {"replacement contains the search", "aaa", "a", "aa", true, "aaaaaa"},
      {"non-overlapping", "aaa", "aa", "b", true, "ba"},
      {"removal", "a_b_c", "_", "", true, "abc"},
      {"empty text", "", "a", "b", true, ""},
      {"whole text", "abc", "abc", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Replace(c.text, c.search, c.replacement, c.all));
  }
}

TEST(FWStringUtilsTest, ReplaceAllCountsItsReplacements) {
  struct Case {
    const char* name;
    std::string text;
    std::string search;
    std::string replacement;
    unsigned count;
    std::string expected;
  };
  // The returned count is the number of replacements made; it is 0 when the search equals the
  // replacement. When undoubling three quotes, the first pair is replaced, and the third quote has
  // no partner, giving a count of 1 and two quotes.
  const Case cases[] = {
      {"two", "a.b.c", ".", "", 2, "abc"},
      {"none", "abc", "x", "y", 0, "abc"},
      {"search equals replacement", "aaa", "a", "a", 0, "aaa"},
      {"doubling quotes", "\"a\"", "\"", "\"\"", 2, "\"\"a\"\""},
      {"undoubling quotes", "\"\"\"", "\"\"", "\"", 1, "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EXPECT_EQ(c.count, ReplaceAll(text, c.search, c.replacement));
    EXPECT_EQ(c.expected, text);
  }
}

TEST(FWStringUtilsTest, EmptySearchRaisesValueRequired) {
  std::string text = "abc";
  // Both the first-only and the replace-all mode of Replace must reject an empty search.
  for (int all = 0; all < 2; ++all) {
    try {
      Replace(text, "", "x", all != 0);
      ADD_FAILURE() << "no exception";
    } catch (const FWEValueRequired& e) {
      EXPECT_EQ("search string must not be empty", e.GetMessage());
      EXPECT_EQ(kFWEValueRequired, e.GetNotification().GetCode());
      EXPECT_EQ("src\\FWStringUtils.cpp", e.GetFile());
    }
  }
  try {
    ReplaceAll(text, "", "x");
    ADD_FAILURE() << "no exception";
  } catch (const FWEValueRequired& e) {
    EXPECT_EQ("search string must not be empty", e.GetMessage());
    EXPECT_EQ("src\\FWStringUtils.cpp", e.GetFile());
  }
  // The text survives the failed calls unchanged.
  EXPECT_EQ("abc", text);
}

TEST(FWStringUtilsTest, TranslateReplacesCharacterByCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string fromSet;
    std::string toSet;
    std::string expected;
  };
  // Each byte of the from-set maps to the to-set byte at the same index. When the to-set is
  // shorter, its last byte is used, and an empty to-set removes the characters. Mappings apply one
  // after another over the whole text: "ab" becomes "bb" and then "cc".
  const Case cases[] = {
      {"underscore removed", "Country_Code", " _", "", "CountryCode"},
      {"space removed", "Country Code", " _", "", "CountryCode"},
      {"pairwise", "abc", "ab", "xy", "xyc"},
      {"short to-set repeats its last character", "a-b_c", "-_", "+", "a+b+c"},
      {"later replacements see earlier results", "ab", "ab", "bc", "cc"},
      {"empty from-set", "abc", "", "x", "abc"},
      {"empty text", "", "a", "b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Translate(c.text, c.fromSet, c.toSet));
  }
}

// --- White space, width, escaping, formatting ------------------------------

TEST(FWStringUtilsTest, TrimRemovesClassicWhiteSpace) {
  struct Case {
    const char* name;
    std::string text;
    std::string left;
    std::string right;
    std::string both;
  };
  // Only the six ASCII white-space bytes are trimmed; the two-byte UTF-8 no-break space stays on
  // both ends.
  const Case cases[] = {
      {"empty", "", "", "", ""},
      {"all white space", " \t\n\v\f\r", "", "", ""},
      {"both ends", " \t\n\v\f\rx y\r\n ", "x y\r\n ", " \t\n\v\f\rx y", "x y"},
      {"nothing to trim", "x", "x", "x", "x"},
      {"no-break space is not white space", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0",
       "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.left, TrimLeft(c.text));
    EXPECT_EQ(c.right, TrimRight(c.text));
    EXPECT_EQ(c.both, Trim(c.text));
  }
}

TEST(FWStringUtilsTest, TruncateNeverExceedsTheMaximum) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  struct Case {
    const char* name;
    std::string text;
    size_t maximum;
    std::string expected;
  };
  // A text longer than the maximum keeps maximum minus 3 bytes plus "...", so 27 keeps 24 bytes. A
  // maximum of 3 or less gives a plain cut, because the ellipsis alone would fill it.
  const Case cases[] = {
      {"ellipsis", thirty, 27, thirty.substr(0, 24) + "..."},
      {"maximum 3 cuts plainly", thirty, 3, "abc"},
      {"maximum 4 keeps one byte", thirty, 4, "a..."},
      {"maximum 0", thirty, 0, ""},
      {"exactly the maximum", thirty, 30, thirty},
      {"shorter", "abc", 10, "abc"},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Truncate(c.text, c.maximum));
  }
}

TEST(FWStringUtilsTest, EscapeNonPrintableKeepsLineBreaks) {
  // The string is built with an explicit length of 10, so its zero byte is part of the input. TAB,
  // DEL, 0xFF and the zero byte each become two uppercase hex digits in angle brackets, while CR,
  // LF, space and ~ pass through.
  EXPECT_EQ("a<09>b\r\n<7F><FF><00>~ ",
            EscapeNonPrintable(std::string("a\tb\r\n\x7F\xFF\0~ ", 10)));
  EXPECT_EQ("", EscapeNonPrintable(""));
}

TEST(FWStringUtilsTest, PrefixLinesPrefixesEveryLine) {
  // The prefix goes at the start and after every LF, so a trailing LF ends with a bare prefix, and
  // empty text still gets one.
  EXPECT_EQ("> a\n> b", PrefixLines("a\nb", "> "));
  EXPECT_EQ("> a\n> ", PrefixLines("a\n", "> "));
  EXPECT_EQ("> ", PrefixLines("", "> "));
  EXPECT_EQ("a\r\nb", PrefixLines("a\r\nb", ""));
}

TEST(FWStringUtilsTest, FormatFillsPrintfFormatsAndCutsAt3999Bytes) {
  // Format follows printf, but the output is capped at 3999 bytes. A longer result is cut rather
  // than rejected, so a 10000-byte argument still gives 3999 bytes.
  EXPECT_EQ("5-x-3.50-%", Format("%d-%s-%.2f-%%", 5, "x", 3.5));
  EXPECT_EQ("<0A>", Format("<%2.2X>", 10));
  EXPECT_EQ("", Format("%s", ""));
  const std::string exact(3999, 'y');
  EXPECT_EQ(exact, Format("%s", exact.c_str()));
  EXPECT_EQ(exact, Format("%s!", exact.c_str()));
  EXPECT_EQ(exact, Format("%s", std::string(10000, 'y').c_str()));
}

// --- Inflate -----------------------------------------------------------------

namespace {

// Deterministic text that compresses only moderately, so that the compressed
// form is long enough to cut in the middle.
std::string SampleText(size_t size) {
  std::string text;
  text.reserve(size);
  // The fixed seed makes the text the same on every run. Taking bits from 16 upward avoids the
  // short cycles of the low bits of a power-of-two linear congruential generator.
  uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('a' + (state >> 16) % 26);
  }
  return text;
}

std::string Deflate(const std::string& data, bool gzip) {
  z_stream stream{};
  // In zlib, window bits of 31 (15 plus 16) ask for a gzip wrapper, and 15 asks for the zlib
  // wrapper.
  EXPECT_EQ(Z_OK, deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8,
                               Z_DEFAULT_STRATEGY));
  // deflateBound is the worst-case size, so a single deflate call with Z_FINISH finishes the
  // stream. The string is then shrunk to total_out.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

TEST(FWStringUtilsTest, InflateUnwrapsGzipAndZlibAcrossChunks) {
  const std::string original = SampleText(350000);  // several 100000-byte output chunks
  for (bool gzip : {true, false}) {
    SCOPED_TRACE(gzip ? "gzip" : "zlib");
    EXPECT_EQ(original, Inflate(Deflate(original, gzip), gzip));
    EXPECT_EQ("", Inflate(Deflate("", gzip), gzip));
    // Bytes after the end of the compressed stream are ignored.
    EXPECT_EQ("hello", Inflate(Deflate("hello", gzip) + "trailing bytes", gzip));
  }
}

TEST(FWStringUtilsTest, InflateReturnsWhatItProducedBeforeAFailure) {
  const std::string original = SampleText(350000);
  const std::string compressed = Deflate(original, true);

  // Cutting the stream in half leaves Inflate with more than one chunk of output to return. That
  // output is a true prefix of the original, not the empty result.
  const std::string truncated = Inflate(compressed.substr(0, compressed.size() / 2), true);
  EXPECT_GT(truncated.size(), 100000u);
  EXPECT_LT(truncated.size(), original.size());
  EXPECT_EQ(original.substr(0, truncated.size()), truncated);

  // A wrong check value in the gzip trailer fails only after all data came out.
  std::string badChecksum = compressed;
  // The gzip trailer ends with a CRC-32 and the input size, 4 bytes each, so size minus 8 is the
  // first byte of the CRC.
  badChecksum[badChecksum.size() - 8] ^= 0x01;
  EXPECT_EQ(original, Inflate(badChecksum, true));
}

TEST(FWStringUtilsTest, InflateStopsAtItsMaximum) {
  // 64 MiB of zeros compress to about 64 KiB: a bomb for a small answer.
  const std::string compressed = Deflate(std::string(64 << 20, '\0'), true);
  const std::string inflated = Inflate(compressed, true, 250000);
  EXPECT_EQ(std::string(250000, '\0'), inflated);
  EXPECT_EQ("hello", Inflate(Deflate("hello", false), false, 5));
  // A cap equal to the length returns everything, and a smaller cap returns the prefix.
  EXPECT_EQ("hel", Inflate(Deflate("hello", false), false, 3));
}

TEST(FWStringUtilsTest, InflateOfUnsuitableInputIsEmpty) {
  EXPECT_EQ("", Inflate("", true));
  EXPECT_EQ("", Inflate("", false));
  // Input that is not compressed, and input whose wrapper does not match the gzip flag, both give
  // an empty string.
  EXPECT_EQ("", Inflate("not compressed at all", true));
  EXPECT_EQ("", Inflate(Deflate("hello", true), false));
  EXPECT_EQ("", Inflate(Deflate("hello", false), true));
}
