#pragma once
// ValidatorViewOrder: how the rows a view's selector picked are shown: only
// those with a cell that contains the filter text, sorted by one column or
// in the list's order. A plain value that the list model applies after the
// selector, and keeps when the view changes.
//
// The pieces it is applied with, each usable alone and from any thread:
// ValidatorTextMatch, the one test of "a cell contains the text, ignoring
// case" that the filter and Find share; the compact sort keys of cell texts
// and phone numbers; and ValidatorSortRows, the stable sort of rows by such
// keys on all cores.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ValidatorViewOrder {
  static constexpr int32_t kListOrder = -1;

  // The column sorted by, or kListOrder.
  int32_t sortColumn = kListOrder;
  bool descending = false;
  // Rows are shown when a cell contains it, ignoring case; empty: all.
  std::string filter;

  bool IsSorted() const { return sortColumn != kListOrder; }
  bool IsFiltered() const { return !filter.empty(); }
  // The order a click on column's header gives next: ascending, then
  // descending, then the list's order; the filter stays.
  ValidatorViewOrder NextSortBy(int32_t column) const;

  bool operator==(const ValidatorViewOrder& other) const = default;
};

// Whether a text contains a needle, ignoring case: ASCII letters match
// either case, and a needle beyond ASCII is compared with the text's Unicode
// case folding (a text that is not UTF-8 is compared as its bytes).
class ValidatorTextMatch {
 public:
  explicit ValidatorTextMatch(std::string_view needle);

  bool IsEmpty() const { return needle.empty(); }
  // Whether text contains the needle; the empty needle is in every text.
  bool In(std::string_view text) const;

 private:
  // In for an ASCII needle, lower-cased.
  bool InAscii(std::string_view text) const;

  std::string needle;  // folded; ASCII letters lower-cased
  bool asciiNeedle = true;
};

// A row of a view being sorted: its 64-bit key and its record, by which
// rows of equal values keep the list's order. A key that cannot tell two
// values apart (longer than it holds) is marked, and such rows are compared
// by their whole texts.
struct ValidatorSortRow {
  uint64_t key;
  uint32_t record;
};

// The rows of a sort, in memory of their own that goes back to the system
// as soon as the sort is done (the heap would keep it), made present in
// parallel. Raises std::bad_alloc when the system has none.
class ValidatorSortBuffer {
 public:
  explicit ValidatorSortBuffer(size_t count);
  ~ValidatorSortBuffer();
  ValidatorSortBuffer(const ValidatorSortBuffer&) = delete;
  ValidatorSortBuffer& operator=(const ValidatorSortBuffer&) = delete;

  size_t size() const { return count; }
  ValidatorSortRow* begin() const { return rows; }
  ValidatorSortRow* end() const { return rows + count; }
  ValidatorSortRow& operator[](size_t i) const { return rows[i]; }
  void swap(ValidatorSortBuffer& other) noexcept;

 private:
  ValidatorSortRow* rows = nullptr;
  size_t count = 0;
};

namespace ValidatorSortKeys {

// The key of a cell's text: its first seven bytes, ASCII letters
// lower-cased, and whether it has more.
uint64_t TextKey(std::string_view text);
// The key of a phone number: its first fifteen digits, the other characters
// left out, and whether it has more.
uint64_t DigitsKey(std::string_view number);
// Whether a key leaves its value's order to the whole text.
inline bool IsPartial(uint64_t key) { return (key & 0xF) == 0xF; }
// The whole text compared as its key compares: ASCII letters ignoring case,
// then byte for byte; negative, zero or positive.
int CompareTexts(std::string_view a, std::string_view b);
// The digits of a phone number.
std::string Digits(std::string_view number);

}  // namespace ValidatorSortKeys

// Sorts rows by key, ascending or descending, rows of equal values in
// ascending record order; wholeText gives the text of a record that rows of
// partial keys are compared by (with CompareTexts). Runs on all cores for
// big views; no more memory than the rows once more meanwhile.
void ValidatorSortRows(ValidatorSortBuffer& rows, bool descending,
                       const std::function<std::string(uint32_t record)>& wholeText);
