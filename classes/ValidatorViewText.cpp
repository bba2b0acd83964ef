// ValidatorListLayout: the text of a view saved as a list, the lines of the
// list file with the result columns of their records, built and written in
// parts on several threads.

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

namespace {

constexpr const auto& kResultLabels = ValidatorListLayout::kResultLabels;
// Columns written after the status: the online validation fills them, and
// the offline check for the numbers it finds valid; else they stay empty.
constexpr size_t kResultTexts = kResultLabels.size() - 1;

// The texts of the result columns after the status, in their order.
std::array<const std::string*, kResultTexts> ResultTexts(const ValidatorOfflineTexts& texts) {
  return {&texts.lineType, &texts.nationalFormat, &texts.internationalFormat, &texts.region,
          &texts.location};
}

// Builds the lines of a CSV text: fields separated by one character, lines by
// the line break.
class CsvWriter {
 public:
  // continues: the text goes after lines written elsewhere, so that its first
  // line, too, starts with a line break.
  CsvWriter(std::string& out, char separator, std::string_view lineBreak, bool continues)
      : out(out), separator(separator), lineBreak(lineBreak), lines(continues ? 1 : 0) {}

  void BeginLine() {
    if (lines++ > 0) out.append(lineBreak);
    fieldsInLine = 0;
  }
  void Field(std::string_view field) {
    if (fieldsInLine++ > 0) out.push_back(separator);
    ValidatorText::AppendCsvField(out, field, separator);
  }
  // Appends fields that are in CSV form already, such as a plain line.
  void PlainFields(std::string_view fields) {
    if (fieldsInLine++ > 0) out.push_back(separator);
    out.append(fields);
  }
  // Appends count fields in CSV form, each with the separator before it. A
  // line without fields so far (an empty line of a separated list has none)
  // starts without the separator.
  void FollowingFields(std::string_view fields, size_t count) {
    out.append(fieldsInLine > 0 ? fields : fields.substr(1));
    fieldsInLine += count;
  }

 private:
  std::string& out;
  char separator;
  std::string_view lineBreak;
  size_t lines;
  size_t fieldsInLine = 0;
};

}  // namespace

std::string ValidatorListLayout::ViewText(const Records& records,
                                          const ValidatorPhoneNumberSelector& selector,
                                          const std::string& path) {
  std::vector<uint32_t> rows;
  for (size_t i = 0; i < records.size(); ++i) {
    if (selector(records[i])) rows.push_back(static_cast<uint32_t>(i));
  }
  return ViewText(ValidatorRecordResults(records, {}), rows, path);
}

std::string ValidatorListLayout::ViewText(const ValidatorResultSource& results,
                                          const std::vector<uint32_t>& rows,
                                          const std::string& path) {
  const std::optional<ValidatorListText> list = ReadViewList(path);
  if (!list) return {};
  return ViewTextFrom(*list, results, rows);
}

std::optional<ValidatorListText> ValidatorListLayout::ReadViewList(const std::string& path) {
  if (IsJobPath(path)) {
    if (!LoadJobConfiguration(SiblingPath(path, ".jcf"))) return std::nullopt;
    return ValidatorListText::Decode(ReadListFile(SiblingPath(path, ".txt")), lineBreak != "\n");
  }
  // The analysis reads the list file exactly as building the view reads it.
  return AnalyzeBytes(ReadListFile(path));
}

std::string ValidatorListLayout::ViewTextFrom(const ValidatorListText& list,
                                              const ValidatorResultSource& results,
                                              const std::vector<uint32_t>& rows) {
  byteCount = list.byteCount;
  charCount = list.CharCount();
  lineCount = static_cast<int64_t>(list.LineCount());
  std::string text;
  WriteViewTextFrom(list, results, rows, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

void ValidatorListLayout::WriteViewTextFrom(
    const ValidatorListText& list, const ValidatorResultSource& results,
    const std::vector<uint32_t>& rows, const std::function<bool(std::string_view piece)>& write,
    bool continues) const {
  const size_t first = header ? 1 : 0;
  const size_t records = results.RecordCount();
  if (list.LineCount() != records + first) return;

  // The header line goes first; then threads write the rows in parts of
  // their own, which follow it in order.
  const char outputSeparator = separator != 0 ? separator : ',';
  if (header) {
    std::string_view line = list.Line(0);
    FWStringUtils::StringList fields = separator != 0
                                           ? FWStringUtils::SplitQuoted(line, separator)
                                           : FWStringUtils::StringList{std::string(line)};
    std::string headerText;
    CsvWriter writer(headerText, outputSeparator, lineBreak, false);
    writer.BeginLine();
    for (const std::string& field : fields) writer.Field(field);
    for (std::string_view label : kResultLabels) writer.Field(label);
    if (!write(headerText)) return;
  }
  constexpr size_t kRowsPerPart = size_t{1} << 14;
  const size_t rowParts = (rows.size() + kRowsPerPart - 1) / kRowsPerPart;
  const size_t averageLine = list.text.size() / std::max<size_t>(1, list.LineCount()) + 1;
  const auto buildPart = [&](size_t part, std::string& out) {
    const size_t begin = part * kRowsPerPart;
    const size_t end = std::min(rows.size(), begin + kRowsPerPart);
    // Room for lines of the average length with their result columns; only
    // quoting and longer lines add to it.
    const size_t room =
        (end - begin) * (averageLine + lineBreak.size() + kResultLabels.size() + 10);
    if (out.capacity() < room) {
      out.reserve(room);
      ValidatorParallel::PrepareMemory(out.data(), out.capacity(), 1);
    }
    CsvWriter writer(out, outputSeparator, lineBreak, header || begin > 0 || continues);
    std::vector<std::string_view> fields;
    std::string unquoted;
    // The result columns of a record without offline texts depend on its
    // status only, of which a list has a few: each is made once.
    std::vector<std::pair<int32_t, std::string>> resultColumns;
    const auto resultColumnsFor = [&](int32_t status) -> std::string_view {
      for (const auto& [known, text] : resultColumns) {
        if (known == status) return text;
      }
      std::string text(1, outputSeparator);
      ValidatorText::AppendCsvField(text, ValidatorPhoneNumber::StatusName(status),
                                    outputSeparator);
      text.append(kResultTexts, outputSeparator);
      return resultColumns.emplace_back(status, std::move(text)).second;
    };
    ValidatorLineCursor cursor(list, std::min(list.LineCount(), first + rows[begin]));
    const bool ascending = std::is_sorted(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                                          rows.begin() + static_cast<std::ptrdiff_t>(end));
    const auto lineAt = [&](uint32_t row) {
      if (ascending) {
        cursor.SkipTo(first + row);
        return cursor.Next();
      }
      return list.IndexedLine(first + row);
    };
    for (size_t i = begin; i < end; ++i) {
      const uint32_t row = rows[i];
      if (row >= records) continue;
      const std::string_view line = lineAt(row);
      writer.BeginLine();
      if (separator == 0) {
        writer.Field(ValidatorText::UnquoteField(line, unquoted));
      } else if (ValidatorText::IsPlainCsvLine(line, separator)) {
        writer.PlainFields(line);
      } else {
        ValidatorText::SplitFields(line, separator, fields);
        for (std::string_view field : fields) {
          writer.Field(ValidatorText::UnquoteField(field, unquoted));
        }
      }
      const int32_t status = results.Status(row);
      const ValidatorOfflineResult result = results.OfflineResult(row);
      if (result.IsValid()) {
        writer.Field(ValidatorPhoneNumber::StatusName(status));
        const ValidatorOfflineTexts texts = results.OfflineTexts(row, result);
        for (const std::string* text : ResultTexts(texts)) writer.Field(*text);
      } else {
        writer.FollowingFields(resultColumnsFor(status), 1 + kResultTexts);
      }
    }
  };
  ValidatorParallel::InOrder(rowParts, ValidatorParallel::Workers(rowParts, threads), buildPart,
                             write);
}

bool ValidatorListLayout::WriteTableTextFrom(
    const ValidatorListText& list, const ValidatorResultSource& results,
    const std::vector<uint32_t>& rows,
    const std::function<bool(std::string_view piece)>& write) const {
  const size_t first = header ? 1 : 0;
  const size_t records = results.RecordCount();
  if (list.LineCount() != records + first) return false;

  std::string out;
  std::vector<std::string_view> fields;
  std::string unquoted;
  // The fields of a line of the list, split as reading the list splits it.
  const auto appendLine = [&](std::string_view line) {
    if (separator == 0) {
      ValidatorText::AppendTableField(out, ValidatorText::UnquoteField(line, unquoted));
      return;
    }
    ValidatorText::SplitFields(line, separator, fields);
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out.push_back('\t');
      ValidatorText::AppendTableField(out, ValidatorText::UnquoteField(fields[i], unquoted));
    }
  };
  if (header) {
    appendLine(list.Line(0));
    for (std::string_view label : kResultLabels) {
      out.push_back('\t');
      out.append(label);
    }
    out.push_back('\n');
  }
  constexpr size_t kPieceBytes = size_t{1} << 20;
  std::optional<ValidatorLineCursor> cursor;
  for (const uint32_t row : rows) {
    if (row >= records) continue;
    // Rows come in the order shown, which may go back in the list: a row
    // before the cursor is read by itself.
    if (cursor && first + row < cursor->LineNumber()) {
      appendLine(list.IndexedLine(first + row));
    } else {
      if (!cursor) cursor.emplace(list, first + row);
      cursor->SkipTo(first + row);
      appendLine(cursor->Next());
    }
    out.push_back('\t');
    ValidatorText::AppendTableField(out, ValidatorPhoneNumber::StatusName(results.Status(row)));
    const ValidatorOfflineResult result = results.OfflineResult(row);
    if (result.IsValid()) {
      const ValidatorOfflineTexts texts = results.OfflineTexts(row, result);
      for (const std::string* text : ResultTexts(texts)) {
        out.push_back('\t');
        ValidatorText::AppendTableField(out, *text);
      }
    } else {
      out.append(kResultTexts, '\t');
    }
    out.push_back('\n');
    if (out.size() >= kPieceBytes) {
      if (!write(out)) return true;
      out.clear();
    }
  }
  if (!out.empty()) write(out);
  return true;
}
