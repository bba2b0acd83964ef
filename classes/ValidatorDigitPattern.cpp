/*
 * Turns the restricted regular expressions described in the header into a vector of nodes, then
 * uses them in two ways. Matcher walks that tree by backtracking, finding a match at the start of
 * a text and recording where each capturing group matched. Builder compiles several parsed
 * patterns into a nondeterministic automaton, then builds a deterministic table from it by the
 * subset construction. The parser adds each child node before its parent, so children refer to
 * lower indices. Matcher writes group spans into one PrefixMatch and undoes those writes when a
 * path fails.
 */
#include "ValidatorDigitPattern.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Bits 0 through 9 are set, one per digit; this is the set that \d stands for.
constexpr uint16_t kAllDigits = 0x3FF;
// Larger repeat counts than the metadata's ({10,11} at most) are refused.
constexpr int kMaxRepeat = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A callable taking a text position, passed down the matcher's recursion
// without copying or allocating.
class Continuation {
 public:
  // Keeps the callable's address and a captureless lambda that casts it back. The callable must
  // outlive every call. Here each one is a local of a frame that stays alive while the recursion
  // below it runs.
  template <typename F>
  Continuation(const F& f)  // NOLINT: converts any callable
      : object(&f),
        call([](const void* o, size_t position) { return (*static_cast<const F*>(o))(position); }) {
  }
  bool operator()(size_t position) const { return call(object, position); }

 private:
  const void* object;
  bool (*call)(const void*, size_t);
};

}  // namespace

// ---- Parsing ----

class ValidatorDigitPattern::Parser {
 public:
  Parser(std::string_view text, ValidatorDigitPattern& pattern) : text(text), pattern(pattern) {}

  // The whole text must be consumed. For "12)", Alternatives stops at ')' with position 2 of 3, so
  // the pattern is refused.
  bool Parse() {
    const std::optional<uint32_t> root = Alternatives();
    if (!root.has_value() || position != text.size()) return false;
    pattern.root = *root;
    return true;
  }

 private:
  bool AtEnd() const { return position == text.size(); }
  char Peek() const { return text[position]; }
  bool Accept(char c) {
    if (AtEnd() || Peek() != c) return false;
    ++position;
    return true;
  }

  // Returns the new node's index. Because children are added first, a parent always comes after
  // its children.
  uint32_t Add(Node node) {
    pattern.nodes.push_back(std::move(node));
    return static_cast<uint32_t>(pattern.nodes.size() - 1);
  }

  // A single branch is returned as it is, with no wrapper. An empty branch, as in "1|", becomes an
  // empty Sequence node, which matches without consuming a digit.
  std::optional<uint32_t> Alternatives() {
    Node alternatives;
    alternatives.kind = Kind::Alternatives;
    do {
      const std::optional<uint32_t> branch = Sequence();
      if (!branch.has_value()) return std::nullopt;
      alternatives.children.push_back(*branch);
    } while (Accept('|'));
    if (alternatives.children.size() == 1) return alternatives.children.front();
    return Add(std::move(alternatives));
  }

  std::optional<uint32_t> Sequence() {
    Node sequence;
    sequence.kind = Kind::Sequence;
    // Stops at '|' and ')' without consuming them; Alternatives and Group accept those characters.
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      std::optional<uint32_t> item = Atom();
      if (!item.has_value()) return std::nullopt;
      item = Quantified(*item);
      if (!item.has_value()) return std::nullopt;
      sequence.children.push_back(*item);
    }
    if (sequence.children.size() == 1) return sequence.children.front();
    return Add(std::move(sequence));
  }

  // Called only when a character remains, because of the loop guard in Sequence. Characters such
  // as '*', '+' or letters fall through to the refusal at the end.
  std::optional<uint32_t> Atom() {
    const char c = Peek();
    ++position;
    // The digit d sets bit d; for example, '7' gives 1 << 7, which is 0x80.
    if (IsDigit(c)) return Add(DigitsNode(static_cast<uint16_t>(1u << (c - '0'))));
    if (c == '\\') {
      if (!Accept('d')) return std::nullopt;
      return Add(DigitsNode(kAllDigits));
    }
    if (c == '[') return Class();
    if (c == '$') {
      Node end;
      end.kind = Kind::End;
      return Add(std::move(end));
    }
    if (c == '(') return Group();
    return std::nullopt;
  }

  // The '[' has already been consumed. For "[13-57]", '1' sets bit 1, "3-5" sets bits 3 to 5, and
  // '7' sets bit 7. A '-' that does not follow a digit is refused.
  std::optional<uint32_t> Class() {
    uint16_t digits = 0;
    while (!Accept(']')) {
      if (AtEnd()) return std::nullopt;
      const char c = Peek();
      ++position;
      if (c == '\\') {
        if (!Accept('d')) return std::nullopt;
        digits |= kAllDigits;
      } else if (IsDigit(c)) {
        char last = c;
        // The check on position + 1 keeps text[position + 1] inside the text before it is read.
        if (position + 1 < text.size() && Peek() == '-' && IsDigit(text[position + 1])) {
          last = text[position + 1];
          position += 2;
          if (last < c) return std::nullopt;
        }
        for (char d = c; d <= last; ++d) digits |= static_cast<uint16_t>(1u << (d - '0'));
      } else {
        return std::nullopt;
      }
    }
    // An empty class "[]" sets no bits and is refused.
    if (digits == 0) return std::nullopt;
    return Add(DigitsNode(digits));
  }

  // Capturing groups are numbered in the order their '(' appears, so in "((1)2)" the outer group
  // is 1 and the inner is 2. "(?:" makes a group that keeps number 0.
  std::optional<uint32_t> Group() {
    Node group;
    group.kind = Kind::Group;
    if (Accept('?')) {
      if (!Accept(':')) return std::nullopt;
    } else {
      if (pattern.groupCount == kMaxGroups) return std::nullopt;
      group.group = static_cast<uint8_t>(++pattern.groupCount);
    }
    const std::optional<uint32_t> inner = Alternatives();
    if (!inner.has_value() || !Accept(')')) return std::nullopt;
    group.children.push_back(*inner);
    return Add(std::move(group));
  }

  // The item with the quantifier that follows it, if any.
  std::optional<uint32_t> Quantified(uint32_t item) {
    // '?' means min 0 and max 1. "{n}" gives n and n. "{n,m}" gives n and m. Bounds with max below
    // min, or max equal to 0, are refused.
    int min = 0;
    int max = 0;
    if (Accept('?')) {
      max = 1;
    } else if (Accept('{')) {
      const std::optional<int> low = Number();
      if (!low.has_value()) return std::nullopt;
      min = max = *low;
      if (Accept(',')) {
        const std::optional<int> high = Number();
        if (!high.has_value()) return std::nullopt;
        max = *high;
      }
      if (!Accept('}') || max < min || max == 0) return std::nullopt;
    } else {
      return item;
    }
    // Lazy, possessive or stacked quantifiers, and repeats of what matches
    // nothing, are left to the library.
    if (!AtEnd() && (Peek() == '?' || Peek() == '+' || Peek() == '*' || Peek() == '{')) {
      return std::nullopt;
    }
    // Refuses patterns such as "(1?)?" or "$?". As a result, each pass of every Repeat that is
    // accepted consumes at least one digit.
    if (CanMatchNothing(item)) return std::nullopt;
    Node repeat;
    repeat.kind = Kind::Repeat;
    repeat.min = static_cast<uint8_t>(min);
    repeat.max = static_cast<uint8_t>(max);
    repeat.children.push_back(item);
    return Add(std::move(repeat));
  }

  // Reads at most three digits. "{100}" is read as 100 and refused for exceeding kMaxRepeat. In
  // "{1000}", the fourth '0' is left unread, so the following Accept('}') fails.
  std::optional<int> Number() {
    int value = 0;
    size_t digits = 0;
    while (!AtEnd() && IsDigit(Peek()) && digits < 3) {
      value = value * 10 + (Peek() - '0');
      ++position;
      ++digits;
    }
    if (digits == 0 || value > kMaxRepeat) return std::nullopt;
    return value;
  }

  // End matches without consuming a digit. An empty Sequence counts as able to match nothing,
  // because all_of over no children is true.
  bool CanMatchNothing(uint32_t index) const {
    const Node& node = pattern.nodes[index];
    switch (node.kind) {
      case Kind::Digits:
        return false;
      case Kind::End:
        return true;
      case Kind::Sequence:
        return std::all_of(node.children.begin(), node.children.end(),
                           [this](uint32_t child) { return CanMatchNothing(child); });
      case Kind::Alternatives:
        return std::any_of(node.children.begin(), node.children.end(),
                           [this](uint32_t child) { return CanMatchNothing(child); });
      case Kind::Repeat:
        return node.min == 0 || CanMatchNothing(node.children.front());
      case Kind::Group:
        return CanMatchNothing(node.children.front());
    }
    return true;
  }

  static Node DigitsNode(uint16_t digits) {
    Node node;
    node.kind = Kind::Digits;
    node.digits = digits;
    return node;
  }

  std::string_view text;
  size_t position = 0;
  ValidatorDigitPattern& pattern;
};

std::optional<ValidatorDigitPattern> ValidatorDigitPattern::Parse(std::string_view text) {
  ValidatorDigitPattern pattern;
  if (!Parser(text, pattern).Parse()) return std::nullopt;
  return pattern;
}

// ---- Matching at the start of a text ----

// A backtracking matcher, trying the ways to match in the order the
// library's engine does: the first that reaches the end of the pattern wins.
// Every path it tries consumes a digit per repeat, so it ends quickly on the
// short texts of phone numbers.
class ValidatorDigitPattern::Matcher {
 public:
  Matcher(const ValidatorDigitPattern& pattern, std::string_view text)
      : nodes(pattern.nodes), text(text) {}

  // The last continuation records where the match ended and reports success, so the first path
  // that completes the pattern decides the length and the groups.
  std::optional<PrefixMatch> Run(uint32_t root) {
    size_t length = 0;
    const auto found = [&length](size_t end) {
      length = end;
      return true;
    };
    if (!Match(root, 0, found)) return std::nullopt;
    match.length = length;
    return match;
  }

 private:
  bool Match(uint32_t index, size_t position, Continuation next) {
    const Node& node = nodes[index];
    switch (node.kind) {
      case Kind::Digits:
        // text[position] - '0' is used as a bit index, which relies on the header's rule that
        // texts hold only digits 0-9.
        return position < text.size() && (node.digits >> (text[position] - '0') & 1) != 0 &&
               next(position + 1);
      case Kind::End:
        return position == text.size() && next(position);
      case Kind::Sequence:
        return MatchSequence(node, 0, position, next);
      case Kind::Alternatives:
        for (uint32_t child : node.children) {
          if (Match(child, position, next)) return true;
        }
        return false;
      case Kind::Repeat:
        return MatchRepeat(node, 0, position, next);
      case Kind::Group:
        return MatchGroup(node, position, next);
    }
    return false;
  }

  // Chains the items through continuations: item k's continuation matches items k+1 onward. When
  // the rest fails, control returns into item k so it can try its next way.
  bool MatchSequence(const Node& node, size_t item, size_t position, Continuation next) {
    if (item == node.children.size()) return next(position);
    const auto rest = [&](size_t end) { return MatchSequence(node, item + 1, end, next); };
    return Match(node.children[item], position, rest);
  }

  // Greedy: one more time first, then stopping where the bounds allow.
  bool MatchRepeat(const Node& node, size_t count, size_t position, Continuation next) {
    if (count < node.max) {
      const auto again = [&](size_t end) { return MatchRepeat(node, count + 1, end, next); };
      if (Match(node.children.front(), position, again)) return true;
    }
    return count >= node.min && next(position);
  }

  // The span is written only after the group's inner pattern matches, and it is restored if the
  // rest fails. Inside a repeat, each pass overwrites the span, so the span of the last pass is
  // what remains.
  bool MatchGroup(const Node& node, size_t position, Continuation next) {
    if (node.group == 0) return Match(node.children.front(), position, next);
    Span& span = match.groups[node.group];
    const Span before = span;
    const auto close = [&](size_t end) {
      const Span inner = span;
      span = {static_cast<int>(position), static_cast<int>(end)};
      if (next(end)) return true;
      span = inner;
      return false;
    };
    if (Match(node.children.front(), position, close)) return true;
    span = before;
    return false;
  }

  const std::vector<Node>& nodes;
  std::string_view text;
  PrefixMatch match;
};

// A fresh Matcher is made per call, so the pattern itself is never written to.
std::optional<ValidatorDigitPattern::PrefixMatch> ValidatorDigitPattern::MatchPrefix(
    std::string_view digits) const {
  return Matcher(*this, digits).Run(root);
}

// ---- The automaton ----

// Builds a nondeterministic automaton of the patterns (a state per digit
// class, with free moves between them) and turns it into a deterministic one
// by the subset construction.
class ValidatorDigitAutomaton::Builder {
 public:
  // The limit of 16 patterns fits the uint16_t bit masks, and the limit of 0xFFFF states fits the
  // uint16_t state ids. A null pattern is skipped, so its bit is never set.
  std::optional<ValidatorDigitAutomaton> Build(
      std::span<const ValidatorDigitPattern* const> patterns, size_t maxStates) {
    if (patterns.size() > kMaxPatterns || maxStates > 0xFFFF) return std::nullopt;
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (patterns[i] == nullptr) continue;
      const uint32_t accept = AddState(Accepting(static_cast<uint16_t>(1u << i)));
      const std::optional<uint32_t> start = Compile(*patterns[i], patterns[i]->root, accept);
      if (!start.has_value()) return std::nullopt;
      starts.push_back(*start);
    }
    // The shared start state moves freely to the start of each pattern.
    const uint32_t start = AddState(Moving(starts));

    ValidatorDigitAutomaton automaton;
    std::vector<std::vector<uint32_t>> sets;
    std::unordered_map<std::string, uint16_t> ids;
    // A set is keyed by its raw bytes. Closure sorts every set, so equal sets get equal keys. A
    // new set's accepts value is the union of the accepts of its states.
    const auto idOf = [&](std::vector<uint32_t> set) -> std::optional<uint16_t> {
      std::string key(reinterpret_cast<const char*>(set.data()), set.size() * sizeof(uint32_t));
      const auto found = ids.find(key);
      if (found != ids.end()) return found->second;
      if (sets.size() == maxStates) return std::nullopt;
      const uint16_t id = static_cast<uint16_t>(sets.size());
      uint16_t accepts = 0;
      for (uint32_t state : set) accepts |= states[state].accepts;
      automaton.accepts.push_back(accepts);
      sets.push_back(std::move(set));
      ids.emplace(std::move(key), id);
      return id;
    };
    // The empty set is created first so that it gets id 0. Every digit leads from it back to
    // itself, and Run stops there. With maxStates 0, even this state does not fit, and Build
    // fails.
    if (!idOf({}).has_value()) return std::nullopt;  // state 0: no way on
    const std::optional<uint16_t> first = idOf(Closure({start}));
    if (!first.has_value()) return std::nullopt;
    automaton.start = *first;
    // This loop is a worklist: sets grows while it runs. Each id in turn pushes exactly ten
    // targets, so next[id * 10 + digit] lines up with the push order.
    for (size_t id = 0; id < sets.size(); ++id) {
      for (int digit = 0; digit < 10; ++digit) {
        std::vector<uint32_t> targets;
        for (uint32_t state : sets[id]) {
          if ((states[state].digits >> digit & 1) != 0) targets.push_back(states[state].next);
        }
        const std::optional<uint16_t> target = idOf(Closure(targets));
        if (!target.has_value()) return std::nullopt;
        automaton.next.push_back(*target);
      }
    }
    return automaton;
  }

 private:
  // A state reads a digit of digits and goes on to next, moves freely to
  // each of moves, or accepts: its patterns match what was read.
  struct State {
    uint16_t digits = 0;
    uint32_t next = 0;
    std::vector<uint32_t> moves;
    uint16_t accepts = 0;
  };

  static State Reading(uint16_t digits, uint32_t next) {
    State state;
    state.digits = digits;
    state.next = next;
    return state;
  }
  static State Moving(std::vector<uint32_t> moves) {
    State state;
    state.moves = std::move(moves);
    return state;
  }
  static State Accepting(uint16_t patterns) {
    State state;
    state.accepts = patterns;
    return state;
  }

  uint32_t AddState(State state) {
    states.push_back(std::move(state));
    return static_cast<uint32_t>(states.size() - 1);
  }

  // The states matching node and then going on to next; the start of them.
  std::optional<uint32_t> Compile(const ValidatorDigitPattern& pattern, uint32_t index,
                                  uint32_t next) {
    const ValidatorDigitPattern::Node& node = pattern.nodes[index];
    switch (node.kind) {
      case ValidatorDigitPattern::Kind::Digits:
        return AddState(Reading(node.digits, next));
      case ValidatorDigitPattern::Kind::End:
        return std::nullopt;
      case ValidatorDigitPattern::Kind::Sequence: {
        uint32_t start = next;
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
          const std::optional<uint32_t> item = Compile(pattern, *child, start);
          if (!item.has_value()) return std::nullopt;
          start = *item;
        }
        // Only an empty sequence leaves start equal to next. It gets a free move to next.
        return start == next ? AddState(Moving({next})) : start;
      }
      case ValidatorDigitPattern::Kind::Alternatives: {
        State choice;
        for (uint32_t child : node.children) {
          const std::optional<uint32_t> branch = Compile(pattern, child, next);
          if (!branch.has_value()) return std::nullopt;
          choice.moves.push_back(*branch);
        }
        return AddState(std::move(choice));
      }
      // For x{1,3}, the first loop builds A = moves to {x→next, next}, then B = moves to {x→A,
      // next}. The second loop then adds x→B. The result is one required x followed by up to two
      // optional ones. Each copy adds new states, so the state count grows with max.
      case ValidatorDigitPattern::Kind::Repeat: {
        // x{min,max} as min times x, then (x(x(...)?)?)? for the rest.
        uint32_t start = next;
        for (int optional = node.min; optional < node.max; ++optional) {
          const std::optional<uint32_t> once = Compile(pattern, node.children.front(), start);
          if (!once.has_value()) return std::nullopt;
          start = AddState(Moving({*once, next}));
        }
        for (int required = 0; required < node.min; ++required) {
          const std::optional<uint32_t> once = Compile(pattern, node.children.front(), start);
          if (!once.has_value()) return std::nullopt;
          start = *once;
        }
        return start;
      }
      case ValidatorDigitPattern::Kind::Group:
        // Capture numbers do not matter to the automaton.
        return Compile(pattern, node.children.front(), next);
    }
    return std::nullopt;
  }

  // The states that read a digit or accept, reached from states by free
  // moves; sorted.
  std::vector<uint32_t> Closure(const std::vector<uint32_t>& from) {
    ++visit;
    seen.resize(states.size(), 0);
    std::vector<uint32_t> pending = from;
    std::vector<uint32_t> set;
    while (!pending.empty()) {
      const uint32_t state = pending.back();
      pending.pop_back();
      if (seen[state] == visit) continue;
      seen[state] = visit;
      if (states[state].digits != 0 || states[state].accepts != 0) set.push_back(state);
      pending.insert(pending.end(), states[state].moves.begin(), states[state].moves.end());
    }
    std::sort(set.begin(), set.end());
    return set;
  }

  std::vector<State> states;
  std::vector<uint32_t> seen;  // the visit a state was last seen in
  uint32_t visit = 0;
};

std::optional<ValidatorDigitAutomaton> ValidatorDigitAutomaton::Build(
    std::span<const ValidatorDigitPattern* const> patterns, size_t maxStates) {
  return Builder().Build(patterns, maxStates);
}

// prefix starts with the start state's accepts, so a pattern that matches the empty text counts as
// a prefix match. For state 3 and the digit 7, the next state is next[37].
ValidatorDigitAutomaton::Matches ValidatorDigitAutomaton::Run(std::string_view digits) const {
  uint32_t state = start;
  Matches matches;
  matches.prefix = accepts[state];
  for (char c : digits) {
    state = next[state * 10 + static_cast<uint32_t>(c - '0')];
    // Reaching state 0 means no pattern can match any longer, so whole stays 0 while prefix keeps
    // what was already seen.
    if (state == 0) return matches;
    matches.prefix |= accepts[state];
  }
  matches.whole = accepts[state];
  return matches;
}
