/*
 * Carries out the view ordering: the sort-column cycle, a row buffer in system-mapped memory, the
 * case-ignoring text match, and compact 64-bit sort keys. ValidatorSortRows compares keys first,
 * asks wholeText for both records only when equal keys are partial, and breaks remaining ties by
 * record index, so the order is the same whatever the thread split. Big views are sorted in parts,
 * then merged pairwise between the caller's buffer and one extra buffer of the same size.
 */
#include "ValidatorViewOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "FWPlatform.h"
#include "FWStringUtils.h"
#include "ValidatorParallel.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text, ASCII letters lower-cased, holds lowered (lower-cased).
bool ContainsLowered(std::string_view text, std::string_view lowered) {
  if (lowered.empty()) return true;
  if (lowered.size() > text.size()) return false;
  const char first = lowered[0];
  const char firstUpper =
      first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  // The needle's first byte, in either case, is searched for many at a time.
  const char* const candidatesEnd = text.data() + text.size() - lowered.size() + 1;
  // Starts past text.size() - lowered.size() cannot hold the needle; for a 10-byte text and a
  // 3-byte needle, starts 0 to 7 are tried.
  for (const char* at = text.data();; ++at) {
    at = FWStringUtils::FindEither(at, candidatesEnd, first, firstUpper);
    if (at == candidatesEnd) return false;
    // The first byte matched in one case or the other; the rest are compared lower-cased.
    size_t matched = 1;
    while (matched < lowered.size() && LowerAscii(at[matched]) == lowered[matched]) ++matched;
    if (matched == lowered.size()) return true;
  }
}

bool IsAsciiText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Rows of a view sorted on one thread; more go in parts on all cores.
constexpr size_t kRowsSortedAlone = size_t{1} << 16;

}  // namespace

ValidatorViewOrder ValidatorViewOrder::NextSortBy(int32_t column) const {
  ValidatorViewOrder next = *this;
  // A new column starts ascending; the same column goes on to descending, then back to list order.
  if (sortColumn != column) {
    next.sortColumn = column;
    next.descending = false;
  } else if (!descending) {
    next.descending = true;
  } else {
    next.sortColumn = kListOrder;
    next.descending = false;
  }
  return next;
}

ValidatorSortBuffer::ValidatorSortBuffer(size_t count) : count(count) {
  // An empty buffer maps nothing, and rows stays null.
  if (count == 0) return;
  const size_t bytes = count * sizeof(ValidatorSortRow);
  rows = static_cast<ValidatorSortRow*>(FWPlatform::MapMemory(bytes));
  if (rows == nullptr) throw std::bad_alloc();
  ValidatorParallel::PrepareMemory(rows, bytes, 0);
}

ValidatorSortBuffer::~ValidatorSortBuffer() {
  FWPlatform::UnmapMemory(rows, count * sizeof(ValidatorSortRow));
}

void ValidatorSortBuffer::swap(ValidatorSortBuffer& other) noexcept {
  std::swap(rows, other.rows);
  std::swap(count, other.count);
}

ValidatorTextMatch::ValidatorTextMatch(std::string_view text) {
  asciiNeedle = IsAsciiText(text);
  if (asciiNeedle) {
    needle.reserve(text.size());
    for (char c : text) needle.push_back(LowerAscii(c));
  } else {
    needle = FWStringUtils::FoldCase(text);
    // Text that is not UTF-8 is looked for as its bytes.
    if (needle.empty()) needle = text;
  }
}

bool ValidatorTextMatch::In(std::string_view text) const {
  if (asciiNeedle) return ContainsLowered(text, needle);
  // A needle beyond ASCII is in no ASCII text.
  if (IsAsciiText(text)) return false;
  const std::string folded = FWStringUtils::FoldCase(text);
  // An empty fold is taken, as in the constructor, for text that is not UTF-8, which is then
  // searched with only ASCII letters lowered.
  if (folded.empty()) return ContainsLowered(text, needle);
  return folded.find(needle) != std::string::npos;
}

namespace ValidatorSortKeys {

// Seven bytes fill the top 56 bits, zero-padded, so a shorter text sorts before a longer one with
// the same start; "Ab" gives 0x6162000000000000. The low byte 0xFF marks a cut text, which
// IsPartial sees.
uint64_t TextKey(std::string_view text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 7; ++i) {
    const uint8_t byte = i < text.size() ? static_cast<uint8_t>(LowerAscii(text[i])) : 0;
    key = (key << 8) | byte;
  }
  return (key << 8) | (text.size() > 7 ? 0xFF : 0);
}

// Digits are stored as 1 to 10 in fifteen nibbles, padded with 0; "+1 (2)" gives
// 0x2300000000000000.
uint64_t DigitsKey(std::string_view number) {
  uint64_t key = 0;
  size_t digits = 0;
  bool more = false;
  for (char c : number) {
    if (!IsDigit(c)) continue;
    // Stopping at a sixteenth digit makes more mean over fifteen digits, not over fifteen
    // characters.
    if (digits == 15) {
      more = true;
      break;
    }
    // 0 stands for the end of the digits, which comes before every digit.
    key = (key << 4) | static_cast<uint64_t>(c - '0' + 1);
    ++digits;
  }
  key <<= 4 * (15 - digits);
  return (key << 4) | (more ? 0xF : 0);
}

int CompareTexts(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<uint8_t>(LowerAscii(a[i]));
    const auto y = static_cast<uint8_t>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

std::string Digits(std::string_view number) {
  std::string digits;
  for (char c : number) {
    if (IsDigit(c)) digits.push_back(c);
  }
  return digits;
}

}  // namespace ValidatorSortKeys

void ValidatorSortRows(ValidatorSortBuffer& rows, bool descending,
                       const std::function<std::string(uint32_t record)>& wholeText) {
  const auto before = [&](const ValidatorSortRow& a, const ValidatorSortRow& b) {
    // Descending flips the key and text order but never the record tiebreak, so equal rows keep
    // ascending record order.
    if (a.key != b.key) return descending ? a.key > b.key : a.key < b.key;
    if (ValidatorSortKeys::IsPartial(a.key)) {
      const int order = ValidatorSortKeys::CompareTexts(wholeText(a.record), wholeText(b.record));
      if (order != 0) return descending ? order > 0 : order < 0;
    }
    return a.record < b.record;
  };
  const size_t count = rows.size();
  const size_t workers = ValidatorParallel::Workers(count / kRowsSortedAlone, 0);
  if (workers < 2) {
    std::sort(rows.begin(), rows.end(), before);
    return;
  }
  // Parts sorted side by side, then merged in pairs, round by round.
  size_t parts = 1;
  while (parts < 2 * workers) parts *= 2;
  // parts is the smallest power of two at least twice the workers, so every merge round pairs them
  // all; with 3 workers and 1000 rows, 8 parts put part 3 at rows 375 to 500.
  const auto bound = [&](size_t part) { return count * part / parts; };
  ValidatorParallel::For(parts, workers, [&](size_t part, size_t) {
    std::sort(rows.begin() + bound(part), rows.begin() + bound(part + 1), before);
  });
  ValidatorSortBuffer merged(count);
  ValidatorSortBuffer* from = &rows;
  ValidatorSortBuffer* to = &merged;
  // Each round merges neighbouring runs of width parts from one buffer into the other, then swaps
  // their roles; 8 parts take three rounds.
  for (size_t width = 1; width < parts; width *= 2) {
    const size_t pairs = parts / (2 * width);
    ValidatorParallel::For(pairs, ValidatorParallel::Workers(pairs, 0), [&](size_t pair, size_t) {
      const auto at = [&](ValidatorSortBuffer& buffer, size_t part) {
        return buffer.begin() + bound(part);
      };
      const size_t first = pair * 2 * width;
      std::merge(at(*from, first), at(*from, first + width), at(*from, first + width),
                 at(*from, first + 2 * width), at(*to, first), before);
    });
    std::swap(from, to);
  }
  // After an odd number of rounds the result lies in merged, so the buffers trade memory and
  // merged frees the old rows.
  if (from != &rows) rows.swap(merged);
}
