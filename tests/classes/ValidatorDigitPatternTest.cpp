/*
 * Checks ValidatorDigitPattern, a parser for a small digit-only subset of regular expressions, and
 * ValidatorDigitAutomaton, which is built from several parsed patterns at once. The parser must
 * refuse what it does not know, and MatchPrefix must give the same length and capture groups as a
 * backtracking engine, first match first. The automaton runs a text once and reports, as bit masks
 * indexed like its pattern list, which patterns match the text whole and which match some prefix
 * of it. A random pattern generator then compares both against ICU, the engine of the phone-number
 * library, on many short texts.
 */
#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ValidatorDigitPattern.h"

namespace {

std::optional<ValidatorDigitPattern> Parsed(const std::string& text) {
  return ValidatorDigitPattern::Parse(text);
}

// The automaton of one pattern; nothing for the few random patterns whose
// nested repeats need too many states.
std::optional<ValidatorDigitAutomaton> AutomatonOf(const ValidatorDigitPattern& pattern) {
  // A single pattern owns bit 0 of the masks Run returns, which is why the engine comparison
  // checks whole and prefix against 1.
  const ValidatorDigitPattern* patterns[] = {&pattern};
  return ValidatorDigitAutomaton::Build(patterns, 20000);
}

// The regular expressions the phone-number library uses: ICU's.
class IcuPattern {
 public:
  // One status serves the compile and every later call, since ICU calls leave a failing status as
  // it is; Compiled checks it together with the pattern pointer.
  explicit IcuPattern(const std::string& text) {
    UParseError where;
    pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(text), 0, where, status));
  }
  bool Compiled() const { return U_SUCCESS(status) && pattern != nullptr; }

  // Sets match to the first match at the start of digits, as MatchPrefix.
  bool LookingAt(const std::string& digits, ValidatorDigitPattern::PrefixMatch& match) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(digits);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    // lookingAt anchors at the start but not at the end, unlike matches below. ICU reports -1 for
    // a group that took no part and counts in UTF-16 units, which equal byte offsets for digit
    // texts, so the values compare directly with MatchPrefix.
    if (!matcher->lookingAt(status)) return false;
    match.length = static_cast<size_t>(matcher->end(status));
    for (int32_t group = 1; group <= matcher->groupCount(); ++group) {
      match.groups[static_cast<size_t>(group)] = {matcher->start(group, status),
                                                  matcher->end(group, status)};
    }
    return true;
  }
  bool Matches(const std::string& digits) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(digits);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    return matcher->matches(status);
  }

 private:
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> pattern;
};

// A random pattern of the constructs the class knows. Quantifiers go on
// what cannot match nothing, as Parse asks.
class RandomPattern {
 public:
  explicit RandomPattern(uint32_t seed) : random(seed) {}

  std::string Next() {
    groups = 0;
    return Alternatives(0, true).text;
  }

 private:
  // canMatchNothing tracks whether the fragment can match the empty string; Parse refuses
  // quantifiers on such fragments, as (1?)? in the refused list shows.
  struct Part {
    std::string text;
    bool canMatchNothing;
  };

  size_t Below(size_t limit) { return static_cast<size_t>(random() % limit); }

  Part Alternatives(int depth, bool mayCapture) {
    Part part = Sequence(depth, mayCapture);
    // The top level gets up to two more branches and nested levels at most one. An alternation can
    // match nothing when any of its branches can.
    for (size_t more = Below(depth == 0 ? 3 : 2); more > 0; --more) {
      const Part branch = Sequence(depth, mayCapture);
      part.text += "|" + branch.text;
      part.canMatchNothing = part.canMatchNothing || branch.canMatchNothing;
    }
    return part;
  }

  Part Sequence(int depth, bool mayCapture) {
    Part sequence{"", true};
    // One to three items, a third of them quantified when they cannot match nothing. A sequence
    // matches nothing only when every item can.
    for (size_t items = 1 + Below(3); items > 0; --items) {
      const bool repeated = Below(3) == 0;
      Part item = Atom(depth, mayCapture);
      if (repeated && !item.canMatchNothing) {
        static const char* const kQuantifiers[] = {"?", "{2}", "{1,3}", "{0,2}", "{2,4}"};
        const char* quantifier = kQuantifiers[Below(std::size(kQuantifiers))];
        item.text += quantifier;
        // ? and {0,2} make the item optional: the first has ? at index 0 and the second 0 at index
        // 1, while {2}, {1,3} and {2,4} have a non-zero digit there.
        item.canMatchNothing = quantifier[0] == '?' || quantifier[1] == '0';
      }
      sequence.text += item.text;
      sequence.canMatchNothing = sequence.canMatchNothing && item.canMatchNothing;
    }
    return sequence;
  }

  Part Atom(int depth, bool mayCapture) {
    // Below depth 2 all six cases can occur, three of them groups; deeper down only single-digit
    // atoms, so groups nest at most two deep. Digits and classes stay within 0 to 2, the digits of
    // the test texts.
    switch (depth < 2 ? Below(6) : Below(3)) {
      case 0:
        return {std::string(1, static_cast<char>('0' + Below(3))), false};
      case 1:
        return {"[" + std::to_string(Below(2)) + "-" + std::to_string(1 + Below(2)) + "]", false};
      case 2:
        return {Below(4) == 0 ? "\\d" : std::string(1, static_cast<char>('0' + Below(3))), false};
      case 3:
        // A capturing group is made only while the count is under kMaxGroups; past that, or inside
        // a part that may not capture, the case falls through to a non-capturing group.
        if (mayCapture && groups < ValidatorDigitPattern::kMaxGroups) {
          ++groups;
          const Part inner = Alternatives(depth + 1, true);
          return {"(" + inner.text + ")", inner.canMatchNothing};
        }
        [[fallthrough]];
      default: {
        const Part inner = Alternatives(depth + 1, mayCapture);
        return {"(?:" + inner.text + ")", inner.canMatchNothing};
      }
    }
  }

  std::mt19937 random;
  size_t groups = 0;
};

}  // namespace

// Refused are letters, lazy, possessive and open-ended repeats, inverted or empty classes,
// lookahead, back references, named groups, repeats of zero or of parts that can match nothing,
// too large counts, the dot, a start anchor, spaces and inline flags. Accepted are the empty
// pattern and an end anchor after a capture, among others.
TEST(ValidatorDigitPatternTest, ParseRefusesWhatItDoesNotKnow) {
  const char* const refused[] = {"a",       "\\w",   "1*",      "1+",   "(?=1)", "[^1]",  "1{2,}",
                                 "1{3,2}",  "1??",   "1?+",     "(1",   "1)",    "[12",   "[]",
                                 "[a-c]",   "\\1",   "(?<n>1)", "1{0}", "(1?)?", "(?:)?", "$?",
                                 "(?:1|)?", "1{99}", ".",       "^1",   " 1",    "(?i)1"};
  for (const char* text : refused) {
    EXPECT_FALSE(Parsed(text).has_value()) << text;
  }
  const char* const accepted[] = {
      "",
      "1|([2-9]\\d{6})$",
      "(?:[2-9]\\d|1[0-8])\\d{5,7}",
      "0?(?:(11|2(?:2(?:02?|[13]))|3(?:3(?:2[79]|6)))?15)?",
      "(?:0|90)(?:(1[245]|2[1-35]|31|4[13]|[56]5|99)(\\d{10,11}))?",
      "[13-57-9]\\d{4}",
  };
  for (const char* text : accepted) {
    EXPECT_TRUE(Parsed(text).has_value()) << text;
  }
}

// The first match in the order of the library's engine, which is not always
// the longest.
TEST(ValidatorDigitPatternTest, MatchPrefixFindsTheEnginesFirstMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    int length;  // -1: no match
    int group1Begin;
    int group1End;
    int group2Begin;
    int group2End;
  };
  // 0|00 takes its first branch, length 1, though 00 would be longer. On 0034 the optional class
  // cannot take 3 and matches nothing, giving length 2. On 9012123456789012 the pattern takes 90,
  // then 12 as group 1 from 2 to 4, then \d{10,11} greedily takes 11 digits to 15, one short of
  // the text's end.
  const Case cases[] = {
      {"0|00", "0049", 1, -1, -1, -1, -1},
      {"00|0", "0049", 2, -1, -1, -1, -1},
      {"00(?:30|5[09]|[126-9]?)", "0012", 3, -1, -1, -1, -1},
      {"00(?:30|5[09]|[126-9]?)", "0034", 2, -1, -1, -1, -1},
      {"1|([2-9]\\d{6})$", "2345678", 7, 0, 7, -1, -1},
      {"1|([2-9]\\d{6})$", "23456789", -1, -1, -1, -1, -1},
      {"1|([2-9]\\d{6})$", "12345678", 1, -1, -1, -1, -1},
      {"0(8(?:[1-46-8]|5\\d\\d))?", "085123", 5, 1, 5, -1, -1},
      {"0(8(?:[1-46-8]|5\\d\\d))?", "0912", 1, -1, -1, -1, -1},
      {"(?:0|90)(?:(1[245])(\\d{10,11}))?", "9012123456789012", 15, 2, 4, 4, 15},
      {"(?:0|90)(?:(1[245])(\\d{10,11}))?", "9012345", 2, -1, -1, -1, -1},
      {"0?(?:(11|2[23])?15)?", "01115234", 5, 1, 3, -1, -1},
      {"\\d{2,3}", "12345", 3, -1, -1, -1, -1},
      {"", "123", 0, -1, -1, -1, -1},
      {"5", "", -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    const std::optional<ValidatorDigitPattern> pattern = Parsed(c.pattern);
    ASSERT_TRUE(pattern.has_value());
    const std::optional<ValidatorDigitPattern::PrefixMatch> match = pattern->MatchPrefix(c.text);
    ASSERT_EQ(c.length >= 0, match.has_value());
    if (!match.has_value()) continue;
    EXPECT_EQ(static_cast<size_t>(c.length), match->length);
    EXPECT_EQ(c.group1Begin, match->groups[1].begin);
    EXPECT_EQ(c.group1End, match->groups[1].end);
    EXPECT_EQ(c.group2Begin, match->groups[2].begin);
    EXPECT_EQ(c.group2End, match->groups[2].end);
  }
}

TEST(ValidatorDigitPatternTest, AutomatonTellsWholeAndPrefixMatchesOfEachPattern) {
  const std::optional<ValidatorDigitPattern> german = Parsed("30\\d{5,8}");
  const std::optional<ValidatorDigitPattern> mobile = Parsed("1(?:5[0-25-9]|6[023]|7\\d)\\d{7,8}");
  const std::optional<ValidatorDigitPattern> leading = Parsed("30|15");
  ASSERT_TRUE(german && mobile && leading);
  // Bit i of each mask stands for patterns[i], so the null slot holds bit 1 and never sets it;
  // 1000 caps the states Build may create.
  const ValidatorDigitPattern* patterns[] = {&*german, nullptr, &*mobile, &*leading};
  const std::optional<ValidatorDigitAutomaton> automaton =
      ValidatorDigitAutomaton::Build(patterns, 1000);
  ASSERT_TRUE(automaton.has_value());
  struct Case {
    const char* text;
    uint16_t whole;
    uint16_t prefix;
  };
  // Prefix masks include whole matches. 301234567 matches 30\d{5,8} whole (bit 0) and begins with
  // 30 (bit 3). 151123456789 has nine digits after 151, one too many for the mobile pattern, yet
  // its first ten or eleven digits match, so only prefix bit 2 stays. No pattern matches the empty
  // text.
  const Case cases[] = {
      {"301234567", 0b0001, 0b1001},
      {"1511234567", 0b0100, 0b1100},
      {"15112345678", 0b0100, 0b1100},
      {"151123456789", 0, 0b1100},
      {"30", 0b1000, 0b1000},
      {"4", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ValidatorDigitAutomaton::Matches matches = automaton->Run(c.text);
    EXPECT_EQ(c.whole, matches.whole);
    EXPECT_EQ(c.prefix, matches.prefix);
  }
}

TEST(ValidatorDigitPatternTest, AutomatonRefusesEndAnchorsAndTooManyStates) {
  const std::optional<ValidatorDigitPattern> anchored = Parsed("1|([2-9]\\d{6})$");
  const std::optional<ValidatorDigitPattern> big = Parsed("\\d{3}(?:1\\d{6}|2\\d{5})");
  ASSERT_TRUE(anchored && big);
  const ValidatorDigitPattern* withAnchor[] = {&*anchored};
  // An end anchor makes Build refuse the whole set; the second pattern needs more than 5 states
  // but fits within 1000.
  EXPECT_FALSE(ValidatorDigitAutomaton::Build(withAnchor, 1000).has_value());
  const ValidatorDigitPattern* bigOne[] = {&*big};
  EXPECT_FALSE(ValidatorDigitAutomaton::Build(bigOne, 5).has_value());
  EXPECT_TRUE(ValidatorDigitAutomaton::Build(bigOne, 1000).has_value());
}

// Random patterns and texts against the regular expressions of the
// phone-number library.
TEST(ValidatorDigitPatternTest, AgreesWithTheLibrarysEngine) {
  constexpr int kRounds = 300;
  RandomPattern patterns(5);
  std::mt19937 random(9);
  int automata = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = patterns.Next();
    SCOPED_TRACE(text);
    const std::optional<ValidatorDigitPattern> pattern = Parsed(text);
    ASSERT_TRUE(pattern.has_value());
    IcuPattern reference(text);
    ASSERT_TRUE(reference.Compiled());
    const std::optional<ValidatorDigitAutomaton> automaton = AutomatonOf(*pattern);
    automata += automaton.has_value();
    for (int sample = 0; sample < 40; ++sample) {
      std::string digits;
      // Texts of 0 to 8 digits drawn from 0 to 2, the only digits the random patterns use, so
      // matches are frequent; fixed seeds make every run the same.
      for (size_t size = random() % 9; size > 0; --size) {
        digits += static_cast<char>('0' + random() % 3);
      }
      SCOPED_TRACE(digits);
      ValidatorDigitPattern::PrefixMatch expected;
      const bool found = reference.LookingAt(digits, expected);
      const std::optional<ValidatorDigitPattern::PrefixMatch> match = pattern->MatchPrefix(digits);
      ASSERT_EQ(found, match.has_value());
      if (found) {
        EXPECT_EQ(expected.length, match->length);
        for (size_t group = 1; group <= pattern->GroupCount(); ++group) {
          EXPECT_EQ(expected.groups[group].begin, match->groups[group].begin) << "group " << group;
          EXPECT_EQ(expected.groups[group].end, match->groups[group].end) << "group " << group;
        }
      }
      if (!automaton.has_value()) continue;
      const ValidatorDigitAutomaton::Matches matches = automaton->Run(digits);
      EXPECT_EQ(reference.Matches(digits), matches.whole == 1);
      bool somePrefix = false;
      // somePrefix asks whether any prefix, from the empty one up to the whole text, matches the
      // pattern whole, which is what the prefix bit must report.
      for (size_t size = 0; size <= digits.size() && !somePrefix; ++size) {
        somePrefix = reference.Matches(digits.substr(0, size));
      }
      EXPECT_EQ(somePrefix, matches.prefix == 1);
    }
  }
  // At least 270 of the 300 patterns must yield an automaton within 20000 states.
  EXPECT_GT(automata, kRounds * 9 / 10);
}
