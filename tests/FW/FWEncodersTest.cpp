/*
 * Checks the FWEncoders text and Base64 functions against fixed expected outputs, each table case
 * under SCOPED_TRACE, plus round trips through encoder and decoder and the error text DecodeBase64
 * returns on bad input.
 */
#include "FWEncoders.h"

#include <gtest/gtest.h>

using namespace FWEncoders;

namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

}  // namespace

// EncodeXML escapes the five special characters, keeps tab, LF, CR and every byte from 128 up, and
// drops the other control bytes; the control-byte input is built with an explicit length of 7 so
// its embedded zero byte is kept.
TEST(FWEncoders, EncodeXML) {
  const Case cases[] = {
      {"special characters", "\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
      {"printable text unchanged", "a b~1", "a b~1"},
      {"tab, LF and CR kept", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"other control bytes dropped", std::string("a\0b\x01\x1F\177c", 7), "abc"},
      {"bytes from 128 kept", "\xC3\xA9\xFF", "\xC3\xA9\xFF"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, EncodeXML(c.input));
  }
}

// Any ampersand not starting one of the five known entities closed by a semicolon makes the whole
// result empty, and decoding runs in one pass, so &amp;lt; ends as &lt;.
TEST(FWEncoders, DecodeXML) {
  const Case cases[] = {
      {"five entities", "&quot;&amp;&apos;&lt;&gt;", "\"&'<>"},
      {"text around entities", "a &lt;b&gt; c", "a <b> c"},
      {"non-breaking space entity empties the result", "a&nbsp;b", ""},
      {"bare ampersand empties the result", "a & b", ""},
      {"ampersand at end empties the result", "a&", ""},
      {"entity without semicolon empties the result", "&amp", ""},
      {"decoded ampersand is not decoded again", "&amp;lt;", "&lt;"},
      {"no entities", "plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, DecodeXML(c.input));
  }
}

// Output is wrapped in quotes unless the input already starts with a quote, in which case its
// quotes are only escaped; control bytes without a short escape become a question mark.
TEST(FWEncoders, EncodeJSON) {
  const Case cases[] = {
      {"plain text is quoted", "abc", "\"abc\""},
      {"backslash and quote escaped", "a\\b\"c", "\"a\\\\b\\\"c\""},
      {"named control escapes", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"other control bytes become question marks", std::string("\0\x01\x1F", 3), "\"???\""},
      {"bytes from 128 kept", "\xC3\xA9", "\"\xC3\xA9\""},
      {"leading quote adds no quotes", "\"a\"", "\\\"a\\\""},
      {"empty", "", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, EncodeJSON(c.input));
  }
}

TEST(FWEncoders, DecodeJSON) {
  const Case cases[] = {
      {"quotes removed", "\"abc\"", "abc"},
      {"escapes undone", "\"a\\\\b\\\"c\\b\\t\\n\\f\\r\"", "a\\b\"c\b\t\n\f\r"},
      {"unicode escape gives one byte", "\\u0041\\u00e9", "A\xE9"},
      {"unicode escape keeps the low 8 bits", "\\u2041", "A"},
      {"unicode escape with fewer digits", "\\u41z", "Az"},
      {"unicode escape reads at most four digits", "\\u00411", "A1"},
      {"unknown escape kept", "a\\/b", "a\\/b"},
      {"trailing backslash kept", "a\\", "a\\"},
      {"only one pair of quotes removed", "\"\"a\"\"", "\"a\""},
      {"unquoted text unchanged", "abc", "abc"},
      {"single quote character kept", "\"", "\""},
      {"escaped quotes become enclosing quotes", "\\\"a\\\"", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, DecodeJSON(c.input));
  }
}

// The decoder removes the quotes the encoder adds, so the escaped text returns unchanged.
TEST(FWEncoders, JSONRoundTrip) {
  const std::string text = "line 1\nline \"2\"\t\\ \xC3\xA9";
  EXPECT_EQ(text, DecodeJSON(EncodeJSON(text)));
}

// The vectors of RFC 4648, section 10.
TEST(FWEncoders, Base64KnownAnswers) {
  const Case cases[] = {
      {"empty", "", ""},
      {"f", "f", "Zg=="},
      {"fo", "fo", "Zm8="},
      {"foo", "foo", "Zm9v"},
      {"foob", "foob", "Zm9vYg=="},
      {"fooba", "fooba", "Zm9vYmE="},
      {"foobar", "foobar", "Zm9vYmFy"},
      {"all bits", "\xFB\xFF\xBF", "+/+/"},
  };
  // Decoding is checked only for non-empty input because DecodeBase64 of an empty string returns
  // kBase64Error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, EncodeBase64(c.input));
    if (!c.input.empty()) {
      EXPECT_EQ(c.input, DecodeBase64(c.expected));
    }
  }
}

// Encodes bytes 0 through 255 so every byte value passes through both directions.
TEST(FWEncoders, Base64RoundTripOfEveryByte) {
  std::string data;
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  EXPECT_EQ(data, DecodeBase64(EncodeBase64(data)));
}

// Each input fails: a length not a multiple of four, a line break, a character outside the
// alphabet or above 127, or padding that is misplaced or leaves fewer than two data characters in
// its group.
TEST(FWEncoders, Base64DecodeFailuresGiveTheErrorText) {
  EXPECT_EQ("<MIME error: base-64 decode failed>", kBase64Error);
  const char* inputs[] = {
      "",          // empty
      "Zm9vY",     // length 5
      "Zm9",       // length 3
      "Zm9v\n",    // line break
      "Zm*v",      // outside the alphabet
      "Zm9\xC3",   // byte above 127
      "Zg=a",      // fill inside the text
      "Zg==Zm9v",  // fill before the end
      "Z===",      // fill leaves fewer than two characters
      "====",      // fill only
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(kBase64Error, DecodeBase64(input));
  }
}
