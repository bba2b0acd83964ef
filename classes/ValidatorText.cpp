#include "ValidatorText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ValidatorText {

namespace {

constexpr char kQuote = '"';

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The byte makes a field need quotes in CSV: a control character of the "C"
// locale or a byte of 0x80 or more.
bool NeedsQuoting(unsigned char c) { return c < 0x20 || c >= 0x7F; }

}  // namespace

Lines::Lines(std::string_view text) : text(text) {
  // Count every line and remember how many precede the trailing empty ones.
  size_t lines = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = LineEnd(start);
    ++lines;
    if (end > start) count = lines;
    // An LF as the very last byte ends one more, empty, line, which is dropped.
    start = end + 1;
  }
}

size_t Lines::LineEnd(size_t start) const {
  size_t quotes = 0;
  size_t from = start;
  for (;;) {
    const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
    size_t end = found != nullptr ? static_cast<const char*>(found) - text.data() : text.size();
    quotes += std::count(text.begin() + from, text.begin() + end, kQuote);
    if (end == text.size() || quotes % 2 == 0) return end;
    from = end + 1;
  }
}

bool Lines::Next(std::string_view& line) {
  if (delivered == count) return false;
  size_t end = LineEnd(position);
  line = text.substr(position, end - position);
  position = end + 1;
  ++delivered;
  return true;
}

size_t CountFields(std::string_view line, char separator) {
  if (line.empty()) return 0;
  size_t fields = 1;
  bool inQuotes = false;
  for (char c : line) {
    if (c == separator && !inQuotes) {
      ++fields;
    } else if (c == kQuote) {
      inQuotes = !inQuotes;
    }
  }
  return fields;
}

void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.empty()) return;
  bool inQuotes = false;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == separator && !inQuotes) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    } else if (c == kQuote) {
      inQuotes = !inQuotes;
    }
  }
  fields.push_back(line.substr(start));
}

void UnquoteField(std::string_view field, std::string& out) {
  if (field.size() >= 2 && field.front() == kQuote && field.back() == kQuote) {
    field = field.substr(1, field.size() - 2);
  }
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    out.push_back(field[i]);
    if (field[i] == kQuote && i + 1 < field.size() && field[i + 1] == kQuote) ++i;
  }
}

void AppendCsvField(std::string& out, std::string_view field, char separator) {
  bool quoted = false;
  if (separator != '\n') {
    for (char c : field) {
      if (c == kQuote || c == separator || NeedsQuoting(static_cast<unsigned char>(c))) {
        quoted = true;
        break;
      }
    }
  }
  if (!quoted) {
    out.append(field);
    return;
  }
  out.push_back(kQuote);
  for (char c : field) {
    out.push_back(c);
    if (c == kQuote) out.push_back(kQuote);
  }
  out.push_back(kQuote);
}

void NormalizeLineBreaksInPlace(std::string& text) {
  size_t firstCr = text.find('\r');
  if (firstCr == std::string::npos) return;
  // Writing never overtakes reading: a CR is written, as LF, only once the
  // byte after it has been read.
  size_t write = firstCr;
  bool pendingCr = false;
  for (size_t read = firstCr; read < text.size(); ++read) {
    char c = text[read];
    if (pendingCr && c != '\n') text[write++] = '\n';
    pendingCr = c == '\r';
    if (!pendingCr) text[write++] = c;
  }
  if (pendingCr) text[write++] = '\n';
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
