#pragma once
// ValidatorDigitPattern: a regular expression of the kind the phone-number
// library's metadata is written in, applied to texts of ASCII digits. It
// knows digits, \d, classes of digits and digit ranges ([2-9], [13-57]),
// capturing and non-capturing groups, alternatives, the greedy quantifiers ?,
// {n} and {n,m}, and $ for the end of the text. Parse refuses anything else,
// and a quantifier on something that can match nothing, so a caller leaves
// such a pattern to the library instead of guessing what it means.
//
// A pattern finds the match at the start of a text that the library's
// backtracking engine finds (its "lookingAt": alternatives tried from the
// left, quantifiers as often as possible first), with its groups.
// ValidatorDigitAutomaton compiles several patterns into one deterministic
// automaton that tells, in one pass over a text, which of them match it
// whole and which match a beginning of it.
//
// Both are immutable values once built: any number of threads may use one
// at once. Texts given to them must hold the digits 0-9 only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class ValidatorDigitPattern {
 public:
  // The metadata's patterns capture at most two groups; more are refused.
  static constexpr size_t kMaxGroups = 4;

  // Where a group matched: [begin, end) in the text; begin is -1 when the
  // group took no part in the match.
  struct Span {
    int begin = -1;
    int end = -1;
    bool Took() const { return begin >= 0; }
  };
  struct PrefixMatch {
    size_t length = 0;
    std::array<Span, kMaxGroups + 1> groups{};  // index 0 unused
  };

  // The pattern of text; nothing when it uses a construct this class does
  // not know.
  static std::optional<ValidatorDigitPattern> Parse(std::string_view text);

  // The first match at the start of digits, as the library's engine finds
  // it; nothing when none starts there.
  std::optional<PrefixMatch> MatchPrefix(std::string_view digits) const;

  size_t GroupCount() const { return groupCount; }

 private:
  friend class ValidatorDigitAutomaton;
  class Parser;
  class Matcher;

  enum class Kind : uint8_t { Digits, End, Sequence, Alternatives, Repeat, Group };
  struct Node {
    Kind kind = Kind::Sequence;
    uint16_t digits = 0;  // Digits: bit d set for the digit d
    uint8_t group = 0;    // Group: its number, 0 for a non-capturing one
    uint8_t min = 0;      // Repeat: the bounds
    uint8_t max = 0;
    std::vector<uint32_t> children;  // Sequence, Alternatives; one for Repeat, Group
  };

  std::vector<Node> nodes;
  uint32_t root = 0;
  size_t groupCount = 0;
};

class ValidatorDigitAutomaton {
 public:
  // The patterns an automaton tells apart: bit i stands for patterns[i].
  static constexpr size_t kMaxPatterns = 16;

  struct Matches {
    uint16_t whole = 0;   // the patterns that match the whole text
    uint16_t prefix = 0;  // the patterns that match a beginning of it, or all of it
  };

  // The automaton of up to kMaxPatterns patterns; a null pattern never
  // matches. Nothing when a pattern holds $, or when the automaton would
  // need more than maxStates states.
  static std::optional<ValidatorDigitAutomaton> Build(
      std::span<const ValidatorDigitPattern* const> patterns, size_t maxStates);

  Matches Run(std::string_view digits) const;

  size_t StateCount() const { return accepts.size(); }

 private:
  class Builder;

  // State 0 matches nothing more; next[state * 10 + digit] is the state after
  // digit; accepts[state] the patterns matching the text read up to there.
  std::vector<uint16_t> next;
  std::vector<uint16_t> accepts;
  uint16_t start = 0;
};
