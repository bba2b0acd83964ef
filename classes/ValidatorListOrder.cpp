// ValidatorListModel: the order of a view (its filter and sort) and Find,
// which looks through the rows as the filter does.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "ValidatorCountries.h"
#include "ValidatorListModel.h"
#include "ValidatorParallel.h"

namespace {

// Rows filtered or searched per part on all cores.
constexpr size_t kRowsPerPart = size_t{1} << 14;

size_t PartCount(size_t rows) { return (rows + kRowsPerPart - 1) / kRowsPerPart; }

}  // namespace

void ValidatorListModel::SetShownTexts(std::vector<std::pair<std::string, std::string>> shown) {
  shownTexts = std::move(shown);
}

std::string ValidatorListModel::ShownText(std::string text) const {
  for (const auto& [modelText, shown] : shownTexts) {
    if (modelText == text) return shown;
  }
  return text;
}

std::string ValidatorListModel::ShownCellText(size_t record, int32_t column,
                                              CellCache& cache) const {
  switch (KindOfColumn(column)) {
    case ColumnKind::Result:
      return ShownResult(records.Status(record));
    case ColumnKind::LineType:
      return ShownText(CellText(record, column, cache));
    default:
      return CellText(record, column, cache);
  }
}

void ValidatorListModel::OrderRows(const ValidatorPhoneNumberSelector& selector,
                                   const ValidatorViewOrder& order, std::vector<uint32_t>& rows,
                                   size_t& unfiltered) const {
  rows = CountMatches(selector);
  unfiltered = rows.size();
  if (order.IsFiltered()) FilterRows(rows, ValidatorTextMatch(order.filter));
  if (order.IsSorted()) SortRows(rows, order.sortColumn, order.descending);
}

bool ValidatorListModel::RecordContains(size_t index, const ValidatorTextMatch& match,
                                        bool codesMayMatch, ResultMatches& results,
                                        CellCache& cache) const {
  const int32_t status = records.Status(index);
  // A list has a few Results: each is looked at once.
  auto known = std::find_if(results.begin(), results.end(),
                            [&](const auto& result) { return result.first == status; });
  if (known == results.end()) {
    known = results.emplace(results.end(), status, match.In(ShownResult(status)));
  }
  if (known->second) return true;
  // A field of the list is a piece of its line, unless quotes were taken
  // off it: a line without quotes and without the text has no such field.
  // Nor has it the text in its number, and in its country code only when
  // that is one the country table gave; then the record need not be read
  // again from the line.
  const std::string_view line = RecordLine(index);
  const bool quotes = loadedList != nullptr && loadedList->list.quotes;
  const bool fieldsMayMatch =
      (quotes && line.find('"') != std::string_view::npos) || match.In(line);
  if (fieldsMayMatch || codesMayMatch) {
    const ValidatorRecordReader::Texts texts = RecordTexts(index, cache);
    if (match.In(texts.countryCode) || match.In(texts.number)) return true;
  }
  for (int32_t column = kColumnCount; column < GetNumberCols(); ++column) {
    if (!fieldsMayMatch && KindOfColumn(column) == ColumnKind::ListField) continue;
    if (match.In(ShownCellText(index, column, cache))) return true;
  }
  return false;
}

bool ValidatorListModel::CountryCodesMayMatch(const ValidatorTextMatch& match) const {
  if (loadedList == nullptr) return true;
  const std::string& listDefault = loadedList->layout.countryCode;
  if (match.In(listDefault) || match.In(NormalizeCountryCode(listDefault))) return true;
  // Every code of the table is the code of an alpha-3 code.
  for (const auto& [iso3, code] : ValidatorCountries().countryByIso3) {
    if (match.In(code)) return true;
  }
  return false;
}

void ValidatorListModel::FilterRows(std::vector<uint32_t>& rows,
                                    const ValidatorTextMatch& match) const {
  // Each part keeps its matching rows at its start, in order, on all
  // cores; then the parts close up.
  const size_t parts = PartCount(rows.size());
  const size_t workers = ValidatorParallel::Workers(parts, 0);
  std::vector<size_t> kept(parts, 0);
  std::vector<ResultMatches> results(workers);
  std::vector<CellCache> caches(workers);
  const bool codesMayMatch = CountryCodesMayMatch(match);
  ValidatorParallel::For(parts, workers, [&](size_t part, size_t worker) {
    const size_t begin = part * kRowsPerPart;
    const size_t end = std::min(rows.size(), begin + kRowsPerPart);
    size_t next = begin;
    for (size_t i = begin; i < end; ++i) {
      if (RecordContains(rows[i], match, codesMayMatch, results[worker], caches[worker])) {
        rows[next++] = rows[i];
      }
    }
    kept[part] = next - begin;
  });
  size_t size = 0;
  for (size_t part = 0; part < parts; ++part) {
    const size_t begin = part * kRowsPerPart;
    if (size != begin && kept[part] > 0) {
      std::memmove(rows.data() + size, rows.data() + begin, kept[part] * sizeof(uint32_t));
    }
    size += kept[part];
  }
  rows.resize(size);
  rows.shrink_to_fit();
}

void ValidatorListModel::SortRows(std::vector<uint32_t>& rows, int32_t column,
                                  bool descending) const {
  if (column < 0 || column >= GetNumberCols()) return;
  // The keys are made on all cores; Result and Country keys from the
  // record, the Result's of each status once.
  ValidatorSortBuffer keyed(rows.size());
  const size_t parts = PartCount(rows.size());
  const size_t workers = ValidatorParallel::Workers(parts, 0);
  std::vector<std::vector<std::pair<int32_t, uint64_t>>> resultKeys(workers);
  std::vector<CellCache> caches(workers);
  ValidatorParallel::For(parts, workers, [&](size_t part, size_t worker) {
    const size_t end = std::min(rows.size(), (part + 1) * kRowsPerPart);
    for (size_t i = part * kRowsPerPart; i < end; ++i) {
      const uint32_t index = rows[i];
      uint64_t key = 0;
      if (column == 0) {
        const int32_t status = records.Status(index);
        auto& known = resultKeys[worker];
        auto found = std::find_if(known.begin(), known.end(),
                                  [&](const auto& entry) { return entry.first == status; });
        if (found == known.end()) {
          found =
              known.emplace(known.end(), status, ValidatorSortKeys::TextKey(ShownResult(status)));
        }
        key = found->second;
      } else if (column == 1) {
        key = ValidatorSortKeys::TextKey(RecordTexts(index, caches[worker]).countryCode);
      } else if (column == 2) {
        key = ValidatorSortKeys::DigitsKey(RecordTexts(index, caches[worker]).number);
      } else {
        key = ValidatorSortKeys::TextKey(ShownCellText(index, column, caches[worker]));
      }
      keyed[i] = {key, index};
    }
  });
  // The whole texts of values longer than their keys.
  const auto wholeText = [&](uint32_t index) -> std::string {
    CellCache cache;
    if (column == 2) return ValidatorSortKeys::Digits(RecordOf(index, cache).Number());
    return ShownCellText(index, column, cache);
  };
  ValidatorSortRows(keyed, descending, wholeText);
  ValidatorParallel::For(parts, workers, [&](size_t part, size_t) {
    const size_t end = std::min(rows.size(), (part + 1) * kRowsPerPart);
    for (size_t i = part * kRowsPerPart; i < end; ++i) rows[i] = keyed[i].record;
  });
}

bool ValidatorListModel::FindRow(std::string_view text, int32_t from, bool forward, int32_t& row,
                                 const Progress& progress) const {
  row = -1;
  const size_t count = viewRows.size();
  if (count == 0 || text.empty()) return true;
  const ValidatorTextMatch match(text);
  // The rows are looked at in the order of the search, from `from` round
  // to the row before it, in parts on all cores; the first part with a
  // match has the row, and the parts after it are skipped.
  const size_t start = static_cast<size_t>(std::clamp<int64_t>(from, 0, int64_t(count) - 1));
  const auto rowAt = [&](size_t step) {
    return forward ? (start + step) % count : (start + count - step % count) % count;
  };
  const size_t parts = PartCount(count);
  const size_t workers = ValidatorParallel::Workers(parts, 0);
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  std::atomic<size_t> firstPart{kNone};
  std::vector<size_t> found(parts, kNone);
  std::vector<ResultMatches> results(workers);
  std::vector<CellCache> caches(workers);
  const bool codesMayMatch = CountryCodesMayMatch(match);
  try {
    const ValidatorParallel::StopWhen stop(
        progress ? std::function<bool()>([&progress] { return !progress(0, 0); })
                 : std::function<bool()>());
    ValidatorParallel::For(parts, workers, [&](size_t part, size_t worker) {
      if (part > firstPart.load()) return;
      const size_t end = std::min(count, (part + 1) * kRowsPerPart);
      for (size_t step = part * kRowsPerPart; step < end; ++step) {
        const size_t position = rowAt(step);
        if (RecordContains(viewRows[position], match, codesMayMatch, results[worker],
                           caches[worker])) {
          found[part] = position;
          size_t first = firstPart.load();
          while (part < first && !firstPart.compare_exchange_weak(first, part)) {
          }
          return;
        }
      }
    });
  } catch (const ValidatorParallel::Stopped&) {
    return false;
  }
  if (firstPart.load() != kNone) row = static_cast<int32_t>(found[firstPart.load()]);
  return true;
}
