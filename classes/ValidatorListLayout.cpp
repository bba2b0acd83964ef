// ValidatorListLayout: working out the layout of a list file from its bytes
// (line break, encoding, separator, header and columns), and reading and
// naming the list files the other operations use.

#include "ValidatorListLayout.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <string_view>

#include "FWFile.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

namespace {

enum class HeaderGroup { None, Phone, Fax, Country, Locale };

HeaderGroup HeaderGroupOf(const std::string& key) {
  static constexpr std::string_view kPhone[] = {"telephon", "telephone", "telefon",    "telefone",
                                                "tel",      "phone",     "phonenumber"};
  static constexpr std::string_view kFax[] = {"fax", "telefax", "faxnumber"};
  static constexpr std::string_view kCountry[] = {"country", "countrycode", "countryname"};
  auto contains = [&key](const auto& words) {
    for (std::string_view word : words) {
      if (key == word) return true;
    }
    return false;
  };
  if (contains(kPhone)) return HeaderGroup::Phone;
  if (contains(kFax)) return HeaderGroup::Fax;
  if (contains(kCountry)) return HeaderGroup::Country;
  if (key == "locale") return HeaderGroup::Locale;
  return HeaderGroup::None;
}

// The number of header fields before the result labels a saved view
// appended: a view saved from a saved view has them twice, and its list's
// columns come before both.
size_t FieldsBeforeResultLabels(const FWStringUtils::StringList& fields) {
  const auto& labels = ValidatorListLayout::kResultLabels;
  size_t end = fields.size();
  while (end >= labels.size() &&
         std::equal(labels.begin(), labels.end(), fields.begin() + (end - labels.size()))) {
    end -= labels.size();
  }
  return end;
}

}  // namespace

std::string ValidatorListLayout::ReadListFile(const std::string& path, std::string buffer) {
  FWNotification ignored;
  ReadListFile(ignored, path, buffer);
  return buffer;
}

bool ValidatorListLayout::ReadListFile(FWNotification& error, const std::string& path,
                                       std::string& bytes) {
  return ReadListFile(error, path, bytes, {});
}

bool ValidatorListLayout::ReadListFile(FWNotification& error, const std::string& path,
                                       std::string& bytes, const ReadProgress& progress) {
  // As FWStream::ReadAll(false) reads, into a string with room for the whole
  // file and one byte more, which the end of the file is read into: a big
  // list is read without being copied, in one go unless progress watches.
  bytes.clear();
  FWNotification ignored;
  FWFileStatus status;
  uint64_t size = 0;
  if (FWFile::Stat(ignored, path, status, TimeNone) && status.isFile) {
    size = status.size;
    if (bytes.capacity() < size + 1) {
      std::string().swap(bytes);
      bytes.reserve(size + 1);
      ValidatorParallel::PrepareMemory(bytes.data(), size, ValidatorParallel::Workers(SIZE_MAX, 0));
    }
  }
  FWFile file(path, ModeRead, true);
  const uint32_t piece = progress ? kProgressBytes : FWStream::kAll;
  for (;;) {
    const size_t before = bytes.size();
    if (!file.Read(bytes, piece, FWStream::kAll)) {
      error = file.GetLastError();
      bytes.clear();
      return false;
    }
    if (!progress) return true;
    if (!progress(bytes.size(), size)) throw ValidatorParallel::Stopped();
    // A piece that is not full was the end of the file.
    if (bytes.size() - before < piece) return true;
  }
}

std::string ValidatorListLayout::SiblingPath(const std::string& path, const char* extension) {
  return FWFile::DirectoryPart(path, FWFile::Separator) +
         FWFile::BaseName(path, FWFile::Separator) + extension;
}

bool ValidatorListLayout::IsJobPath(const std::string& path) {
  return path == SiblingPath(path, ".job");
}

void ValidatorListLayout::Analyze(const std::string& path) { AnalyzeBytes(ReadListFile(path)); }

ValidatorListText ValidatorListLayout::AnalyzeBytes(std::string bytes) {
  ValidatorListText list = DecodeBytes(std::move(bytes));
  AnalyzeText(list);
  return list;
}

ValidatorListText ValidatorListLayout::DecodeBytes(std::string bytes) {
  lineBreak = FWStringUtils::DetectLineBreak(bytes, "\n");
  ValidatorListText list = ValidatorListText::Decode(std::move(bytes), lineBreak != "\n");
  byteCount = list.byteCount;
  lineCount = static_cast<int64_t>(list.LineCount());
  return list;
}

void ValidatorListLayout::AnalyzeText(const ValidatorListText& list) {
  charCount = list.CharCount();
  // A binary file has no lines for the analysis (reading its numbers still
  // splits it at its LF bytes).
  size_t lines = list.LineCount();
  bool binary = charCount == 0 && byteCount > 0 && list.text.find('\0') != std::string::npos;
  if (binary) lines = 0;
  SetFileType(binary, list.encoding, [&list] { return FWStringUtils::IsAscii(list.text); });

  lineCount = static_cast<int64_t>(lines);
  DetectSeparator(list, lines);

  analysed = true;
  header = false;
  phoneColumn = countryCodeColumn = localeColumn = -1;
  if (lines > 0) DetectHeader(list.Line(0));
}

void ValidatorListLayout::SetFileType(bool binary, const FWStringUtils::TextEncoding& encoding,
                                      const std::function<bool()>& ascii) {
  if (binary) {
    fileType = FWFile::ContentType();
  } else if (encoding.width != 1) {
    fileType = encoding.width == 4 ? "text/plain; charset=utf-32" : "text/plain; charset=utf-16";
    if (encoding.littleEndian && !encoding.hasBom) fileType += "le";
  } else if (ascii()) {
    fileType = "text/plain; charset=us-ascii";
  } else if (charCount > 0) {
    fileType = "text/plain; charset=utf-8";
  } else {
    fileType = "text/plain";
  }
}

void ValidatorListLayout::DetectSeparator(const ValidatorListText& list, size_t lines) {
  separator = 0;
  for (char candidate : kSeparators) {
    if (SplitsEveryLineAlike(list, lines, candidate)) {
      UseSeparator(candidate);
      return;
    }
  }
}

void ValidatorListLayout::UseSeparator(char candidate) {
  separator = candidate;
  fileType = FWStringUtils::Replace(fileType, "plain", "csv", false);
}

bool ValidatorListLayout::SplitsEveryLineAlike(const ValidatorListText& list, size_t lines,
                                               char candidate) const {
  if (lines == 0) return false;
  const size_t expected = ValidatorText::CountFields(list.Line(0), candidate);
  return expected >= 2 && LinesSplitInto(list, lines, candidate, expected);
}

namespace {

// Whether `lines` lines of a text without double quotes, from position on,
// each split into expected fields (at least two) at candidate: whether each
// holds one separator fewer. Eight bytes at a time: the lines are short,
// and a search for each line's end costs more than the counting.
bool UnquotedLinesSplitInto(std::string_view text, size_t position, size_t lines, char candidate,
                            size_t expected) {
  if (lines == 0) return true;
  const uint64_t wanted = expected - 1;
  uint64_t separators = 0;
  for (size_t offset = position; offset < text.size(); offset += sizeof(uint64_t)) {
    const uint64_t word = FWStringUtils::WordAt(text, offset);
    uint64_t marks = FWStringUtils::MarkBytes(word, candidate);
    for (uint64_t lineBreaks = FWStringUtils::MarkBytes(word, '\n'); lineBreaks != 0;
         lineBreaks &= lineBreaks - 1) {
      const uint64_t lineBreak = lineBreaks & -lineBreaks;
      separators += static_cast<uint64_t>(std::popcount(marks & (lineBreak - 1)));
      if (separators != wanted) return false;
      if (--lines == 0) return true;
      separators = 0;
      marks &= ~((lineBreak << 1) - 1);
    }
    separators += static_cast<uint64_t>(std::popcount(marks));
  }
  // The last line has no line break.
  return lines == 1 && separators == wanted;
}

}  // namespace

bool ValidatorListLayout::LinesSplitInto(const ValidatorListText& list, size_t lines,
                                         char candidate, size_t expected) const {
  // Blocks of lines are checked in parallel; all stop at the first line that
  // splits otherwise.
  std::atomic<bool> same{true};
  const size_t blocks =
      (lines + ValidatorListText::kLinesPerBlock - 1) / ValidatorListText::kLinesPerBlock;
  ValidatorParallel::For(
      blocks, ValidatorParallel::Workers(blocks, threads), [&](size_t block, size_t) {
        const size_t begin = block * ValidatorListText::kLinesPerBlock;
        const size_t end = std::min(lines, begin + ValidatorListText::kLinesPerBlock);
        ValidatorLineCursor cursor(list, begin);
        if (!list.quotes) {
          if (!UnquotedLinesSplitInto(list.text, cursor.Position(), end - begin, candidate,
                                      expected)) {
            same = false;
          }
          return;
        }
        for (size_t line = begin; line < end && same; ++line) {
          if (ValidatorText::CountFields(cursor.Next(), candidate) != expected) {
            same = false;
          }
        }
      });
  return same;
}

void ValidatorListLayout::DetectHeader(std::string_view firstLine) {
  FWStringUtils::StringList fields = separator != 0
                                         ? FWStringUtils::SplitQuoted(firstLine, separator)
                                         : FWStringUtils::StringList{std::string(firstLine)};
  const size_t namingFields = FieldsBeforeResultLabels(fields);
  int32_t faxColumn = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string key = FWStringUtils::Translate(FWStringUtils::ToLower(fields[i]), " _", "");
    const HeaderGroup group = HeaderGroupOf(key);
    if (group == HeaderGroup::None) continue;
    // The result labels still make the line a header, as they always did.
    header = true;
    if (i >= namingFields) continue;
    int32_t column = static_cast<int32_t>(i);
    switch (group) {
      case HeaderGroup::Phone:
        phoneColumn = column;
        break;
      case HeaderGroup::Fax:
        faxColumn = column;
        break;
      case HeaderGroup::Country:
        countryCodeColumn = column;
        break;
      case HeaderGroup::Locale:
        localeColumn = column;
        break;
      case HeaderGroup::None:
        break;
    }
  }
  // A one-column list whose first line names its column is still CSV.
  if (separator == 0 && header) {
    fileType = FWStringUtils::Replace(fileType, "plain", "csv", false);
  }
  // A fax column serves as the phone column only when none was named.
  if (phoneColumn == -1 && faxColumn != -1) phoneColumn = faxColumn;
}
