#include "ValidatorText.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "FWStringUtils.h"

namespace ValidatorText {

namespace {

constexpr char kQuote = '"';

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// HasQuote for the short texts of single lines and fields, where a plain loop
// is cheaper than a library call.
bool ShortTextHasQuote(std::string_view text) {
  uint8_t quotes = 0;
  for (char c : text) quotes |= static_cast<uint8_t>(c == kQuote);
  return quotes != 0;
}

// The position of the first c at or after from, or the end of the text.
size_t Find(std::string_view text, char c, size_t from) {
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text.data())
                          : text.size();
}

// 1 for a byte that makes a CSV field need quotes whatever the separator: a
// control character of the "C" locale (below 0x20, or 0x7F), a byte of 0x80
// or more, or the double quote; else 0. Branch-free, so that loops over
// whole lines can be vectorised.
uint8_t NeedsQuotes(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return static_cast<uint8_t>((static_cast<uint8_t>(byte - 0x20) >= 0x5F) | (byte == kQuote));
}

}  // namespace

bool HasQuote(std::string_view text) { return text.find(kQuote) != std::string_view::npos; }

size_t LineEnd(std::string_view text, size_t start, bool quotes) {
  size_t end = Find(text, '\n', start);
  if (!quotes) return end;
  // An LF after an odd number of quotes in the line belongs to the line.
  size_t count = static_cast<size_t>(std::count(text.begin() + start, text.begin() + end, kQuote));
  while (count % 2 != 0 && end < text.size()) {
    size_t next = Find(text, '\n', end + 1);
    count += static_cast<size_t>(std::count(text.begin() + end + 1, text.begin() + next, kQuote));
    end = next;
  }
  return end;
}

// A double quote is always counted as a quote, so a double quote used as the
// separator never ends a field.
size_t CountFields(std::string_view line, char separator) {
  if (line.empty()) return 0;
  if (!ShortTextHasQuote(line))
    return 1 + static_cast<size_t>(std::count(line.begin(), line.end(), separator));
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

void SplitUnquotedLine(std::string_view text, size_t& position, char separator,
                       std::vector<std::string_view>& fields) {
  fields.clear();
  // An empty line has no field.
  if (position < text.size() && text[position] == '\n') {
    ++position;
    return;
  }
  size_t start = position;
  for (size_t offset = position; offset < text.size(); offset += sizeof(uint64_t)) {
    const uint64_t word = FWStringUtils::WordAt(text, offset);
    const uint64_t lineBreak = FWStringUtils::MarkBytes(word, '\n');
    for (uint64_t found = FWStringUtils::MarkBytes(word, separator) | lineBreak; found != 0;
         found &= found - 1) {
      const size_t at = offset + FWStringUtils::FirstMarkedByte(found);
      fields.push_back(text.substr(start, at - start));
      start = at + 1;
      if ((lineBreak & found & -found) != 0) {
        position = start;
        return;
      }
    }
  }
  if (start < text.size() || start > position) fields.push_back(text.substr(start));
  position = text.size();
}

std::string_view UnquoteField(std::string_view field, std::string& buffer) {
  if (!ShortTextHasQuote(field)) return field;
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

void AppendTableField(std::string& out, std::string_view field) {
  if (field.find_first_of("\t\r\n\"") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back(kQuote);
  for (const char c : field) {
    if (c == kQuote) out.push_back(kQuote);
    out.push_back(c);
  }
  out.push_back(kQuote);
}

bool IsPlainCsvField(std::string_view field, char separator) {
  if (separator == '\n') return true;
  uint8_t quoting = 0;
  for (char c : field) quoting |= NeedsQuotes(c) | static_cast<uint8_t>(c == separator);
  return quoting == 0;
}

bool IsPlainCsvLine(std::string_view line, char separator) {
  if (line.empty()) return false;
  // A separator splits the line, so it needs no quotes; a double quote used
  // as separator stays a quote.
  const uint8_t separatorSplits = separator != kQuote;
  uint8_t quoting = 0;
  for (char c : line) {
    quoting |= NeedsQuotes(c) & static_cast<uint8_t>(!((c == separator) & separatorSplits));
  }
  return quoting == 0;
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
