#include "ValidatorText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace ValidatorText {

namespace {

constexpr char kQuote = '"';

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool HasQuote(std::string_view text) { return text.find(kQuote) != std::string_view::npos; }

// The position of the first c at or after from, or the end of the text.
size_t Find(std::string_view text, char c, size_t from) {
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text.data())
                          : text.size();
}

// Bytes that make a CSV field need quotes whatever the separator: the double
// quote, the control characters of the "C" locale and bytes of 0x80 or more.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x7F || c == kQuote;
  return table;
}();

}  // namespace

std::vector<size_t> LineEnds(std::string_view text) {
  std::vector<size_t> ends;
  const bool quotes = HasQuote(text);
  size_t kept = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = Find(text, '\n', start);
    if (quotes) {
      // An LF after an odd number of quotes in the line belongs to the line.
      size_t count = static_cast<size_t>(std::count(text.begin() + start, text.begin() + end, kQuote));
      while (count % 2 != 0 && end < text.size()) {
        size_t next = Find(text, '\n', end + 1);
        count += static_cast<size_t>(std::count(text.begin() + end + 1, text.begin() + next, kQuote));
        end = next;
      }
    }
    ends.push_back(end);
    if (end > start) kept = ends.size();
    // An LF as the very last byte ends one more, empty, line, which is dropped.
    start = end + 1;
  }
  ends.resize(kept);
  return ends;
}

// A double quote is always counted as a quote, so a double quote used as the
// separator never ends a field.
size_t CountFields(std::string_view line, char separator) {
  if (line.empty()) return 0;
  if (!HasQuote(line)) return 1 + static_cast<size_t>(std::count(line.begin(), line.end(), separator));
  size_t fields = 1;
  bool inQuotes = false;
  for (char c : line) {
    if (c == kQuote) {
      inQuotes = !inQuotes;
    } else if (c == separator && !inQuotes) {
      ++fields;
    }
  }
  return fields;
}

std::array<size_t, 3> CountFieldsForEach(std::string_view line,
                                         const std::array<char, 3>& separators) {
  std::array<size_t, 3> counts{};
  if (line.empty()) return counts;
  if (HasQuote(line)) {
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = CountFields(line, separators[i]);
    return counts;
  }
  for (size_t i = 0; i < counts.size(); ++i) {
    counts[i] = 1 + static_cast<size_t>(std::count(line.begin(), line.end(), separators[i]));
  }
  return counts;
}

void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields,
                 size_t limit) {
  fields.clear();
  if (line.empty() || limit == 0) return;
  bool inQuotes = false;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == kQuote) {
      inQuotes = !inQuotes;
    } else if (c == separator && !inQuotes) {
      fields.push_back(line.substr(start, i - start));
      if (fields.size() == limit) return;
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
}

std::string_view UnquoteField(std::string_view field, std::string& buffer) {
  if (!HasQuote(field)) return field;
  if (field.size() >= 2 && field.front() == kQuote && field.back() == kQuote) {
    field = field.substr(1, field.size() - 2);
  }
  buffer.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    buffer.push_back(field[i]);
    if (field[i] == kQuote && i + 1 < field.size() && field[i + 1] == kQuote) ++i;
  }
  return buffer;
}

bool IsPlainCsvField(std::string_view field, char separator) {
  return separator == '\n' || std::none_of(field.begin(), field.end(), [separator](char c) {
           return c == separator || kNeedsQuotes[static_cast<unsigned char>(c)];
         });
}

bool IsPlainCsvLine(std::string_view line, char separator) {
  return !line.empty() && std::none_of(line.begin(), line.end(), [separator](char c) {
           return kNeedsQuotes[static_cast<unsigned char>(c)] && (c != separator || c == kQuote);
         });
}

void AppendCsvField(std::string& out, std::string_view field, char separator) {
  if (IsPlainCsvField(field, separator)) {
    out.append(field);
    return;
  }
  out.push_back(kQuote);
  for (size_t start = 0; start < field.size();) {
    size_t quote = Find(field, kQuote, start);
    out.append(field.substr(start, quote - start));
    if (quote < field.size()) out.append(2, kQuote);
    start = quote + 1;
  }
  out.push_back(kQuote);
}

void NormalizeLineBreaksInPlace(std::string& text) {
  std::string_view view = text;
  size_t read = Find(view, '\r', 0);
  size_t write = read;
  // Each CR becomes an LF, swallowing an LF right after it; the bytes up to
  // the next CR move forward over the swallowed ones.
  while (read < text.size()) {
    text[write++] = '\n';
    ++read;
    if (read < text.size() && text[read] == '\n') ++read;
    size_t next = Find(view, '\r', read);
    std::memmove(text.data() + write, text.data() + read, next - read);
    write += next - read;
    read = next;
  }
  text.resize(write);
}

uint32_t ParseUnsigned(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr uint64_t kMaximum = std::numeric_limits<uint32_t>::max();
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > kMaximum) {
      overflow = true;
      value = kMaximum;
    }
  }
  if (overflow) return static_cast<uint32_t>(kMaximum);
  uint32_t result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}

}  // namespace ValidatorText
