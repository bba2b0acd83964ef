#include "ValidatorListLayout.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "FWException.h"
#include "FWFile.h"
#include "FWPlatform.h"
#include "ValidatorCountries.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

namespace {

using FWStringUtils::Format;

constexpr std::array<char, 3> kSeparatorCandidates = {',', ';', '\t'};
constexpr std::array<std::string_view, 6> kResultLabels = {
    "Status", "Line Type", "Format National", "Format International", "Country", "Location"};
// Columns written after the status: the online validation fills them, and
// the offline check for the numbers it finds valid; else they stay empty.
constexpr size_t kResultTexts = kResultLabels.size() - 1;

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

// The entries of one partition of a list, for the duplicate test: an
// open-addressing set of the records' SHA-1 keys. Each slot holds a whole key,
// so that a repeat is found without looking at the earlier record again.
class EntrySet {
 public:
  explicit EntrySet(size_t records) {
    size_t capacity = 16;
    while (capacity < records * 2) capacity *= 2;
    slots.assign(capacity, Slot{});
  }

  // Adds the key; false when it is there already.
  bool Insert(const ValidatorPhoneNumber::Key& key) {
    uint64_t hash = 0;
    std::memcpy(&hash, key.data(), sizeof hash);
    const size_t mask = slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      Slot& entry = slots[slot];
      if (!entry.used) {
        entry = Slot{key, true};
        return true;
      }
      if (entry.key == key) return false;
    }
  }

 private:
  struct Slot {
    ValidatorPhoneNumber::Key key{};
    bool used = false;
  };
  std::vector<Slot> slots;
};

// Records with the same key fall into the same partition, chosen by key bytes
// that the set's hash does not use; each partition is tested for repeats on
// its own. A list gets enough partitions for the set of each to stay in the
// cache.
size_t PartitionsFor(size_t records) {
  size_t partitions = 64;
  while (partitions < (size_t{1} << 16) && records / partitions > (size_t{1} << 15)) {
    partitions *= 2;
  }
  return partitions;
}
size_t PartitionOf(const ValidatorPhoneNumber& record, size_t partitions) {
  return (static_cast<size_t>(record.key[8]) | static_cast<size_t>(record.key[9]) << 8) &
         (partitions - 1);
}

// The country codes of the country texts of one list: texts repeat throughout
// a list, so each distinct one is normalised once.
class CountryCodes {
 public:
  // NormalizeCountryCode(text), or the text itself when that is empty.
  std::string_view For(std::string_view text) {
    auto found = codes.find(text);
    if (found != codes.end()) return found->second;
    std::string code = NormalizeCountryCode(text);
    if (code.empty()) code = text;
    // A list of ever new country texts does not grow the memory without end.
    if (codes.size() >= kMaxTexts) return uncached = std::move(code);
    return codes.emplace(text, std::move(code)).first->second;
  }

 private:
  static constexpr size_t kMaxTexts = 4096;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> codes;
  std::string uncached;
};

// The unquoted field at column, or fallback when the line has no such field.
std::string_view FieldOr(const std::vector<std::string_view>& fields, int32_t column,
                         std::string& buffer, std::string_view fallback) {
  if (column < 0 || static_cast<size_t>(column) >= fields.size()) return fallback;
  return ValidatorText::UnquoteField(fields[static_cast<size_t>(column)], buffer);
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

ValidatorListText ValidatorListText::Decode(std::string bytes, bool normalizeLineBreaks) {
  ValidatorListText list;
  list.byteCount = bytes.size();
  list.encoding = FWStringUtils::DetectEncoding(bytes);
  if (list.encoding.width == 1) {
    // An 8-bit text is taken as it is, after a UTF-8 byte-order mark (which is
    // only detected in texts longer than the mark).
    if (list.encoding.hasBom) bytes.erase(0, 3);
    list.text = std::move(bytes);
  } else {
    list.text = FWStringUtils::DecodeText(bytes, list.encoding);
  }
  if (normalizeLineBreaks) ValidatorText::NormalizeLineBreaksInPlace(list.text);
  list.FindLines();
  return list;
}

uint64_t ValidatorListText::CharCount() const {
  if (charCount.has_value()) return *charCount;
  // Pieces are counted in parallel. Each starts at the first byte of a
  // character: a boundary moves past UTF-8 continuation bytes (10xxxxxx), at
  // most three, as a character has; a text that has more is not UTF-8, and
  // the piece holding them says so. A piece that is not valid UTF-8 (it
  // counts 0 though it is not empty) makes the whole count 0.
  constexpr size_t kPieceBytes = size_t{1} << 22;
  const size_t pieces = (text.size() + kPieceBytes - 1) / kPieceBytes;
  std::vector<size_t> boundaries(pieces + 1, text.size());
  for (size_t piece = 0; piece < pieces; ++piece) {
    size_t boundary = piece * kPieceBytes;
    for (int moved = 0; moved < 3 && boundary < text.size() &&
                        (static_cast<uint8_t>(text[boundary]) & 0xC0) == 0x80;
         ++moved) {
      ++boundary;
    }
    boundaries[piece] = piece == 0 ? 0 : boundary;
  }
  std::vector<uint64_t> units(pieces, 0);
  std::atomic<bool> valid{true};
  ValidatorParallel::For(pieces, ValidatorParallel::Workers(pieces, 0), [&](size_t piece, size_t) {
    const std::string_view part(text.data() + boundaries[piece],
                                boundaries[piece + 1] - boundaries[piece]);
    units[piece] = FWStringUtils::Utf16Length(part);
    if (units[piece] == 0 && !part.empty()) valid = false;
  });
  uint64_t total = 0;
  for (uint64_t count : units) total += count;
  charCount = valid ? total : 0;
  return *charCount;
}

// Calls found(position) for every LF in [begin, end) that ends a line, that
// is, that follows an even number of double quotes in the text; odd says
// whether the number before begin is odd, and is that after end on return.
// Without quotes in the text every LF ends a line.
template <typename Found>
void ForEachLineBreak(std::string_view text, size_t begin, size_t end, bool quotes, bool& odd,
                      Found found) {
  for (size_t from = begin; from < end;) {
    const void* hit = std::memchr(text.data() + from, '\n', end - from);
    const size_t lf =
        hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : end;
    if (quotes && std::count(text.begin() + from, text.begin() + lf, '"') % 2 != 0) odd = !odd;
    if (lf == end) return;
    if (!odd) found(lf);
    from = lf + 1;
  }
}

void ValidatorListText::FindLines() {
  // The text is searched in pieces in parallel: with quotes in the text, the
  // quotes of each piece are counted first, which tells whether an odd
  // number comes before each piece; then the line breaks of each piece are
  // counted, which numbers the lines that end in it; then the starts of the
  // blocks are picked out.
  constexpr size_t kPieceBytes = size_t{1} << 22;
  const size_t pieces = std::max<size_t>(1, (text.size() + kPieceBytes - 1) / kPieceBytes);
  const size_t workers = ValidatorParallel::Workers(pieces, 0);
  auto pieceBegin = [this](size_t piece) { return std::min(text.size(), piece * kPieceBytes); };
  auto pieceEnd = [this](size_t piece) { return std::min(text.size(), (piece + 1) * kPieceBytes); };

  quotes = ValidatorText::HasQuote(text);
  std::vector<uint8_t> oddBefore(pieces + 1, 0);
  if (quotes) {
    std::vector<size_t> pieceQuotes(pieces, 0);
    ValidatorParallel::For(pieces, workers, [&](size_t piece, size_t) {
      pieceQuotes[piece] = static_cast<size_t>(
          std::count(text.begin() + pieceBegin(piece), text.begin() + pieceEnd(piece), '"'));
    });
    for (size_t piece = 0; piece < pieces; ++piece) {
      oddBefore[piece + 1] = static_cast<uint8_t>((oddBefore[piece] + pieceQuotes[piece]) % 2);
    }
  }
  std::vector<size_t> breaksBefore(pieces + 1, 0);
  ValidatorParallel::For(pieces, workers, [&](size_t piece, size_t) {
    bool odd = oddBefore[piece] != 0;
    size_t breaks = 0;
    ForEachLineBreak(text, pieceBegin(piece), pieceEnd(piece), quotes, odd,
                     [&breaks](size_t) { ++breaks; });
    breaksBefore[piece + 1] = breaks;
  });
  for (size_t piece = 0; piece < pieces; ++piece) breaksBefore[piece + 1] += breaksBefore[piece];

  // Every line break ends a line; text after the last one is one more line.
  // The empty lines at the end are dropped: with an odd number of quotes in
  // the text its last line holds a quote; else the LFs the text ends with
  // each end a line, all empty but the first, which is empty only when the
  // text is nothing but LFs.
  const size_t breaks = breaksBefore[pieces];
  size_t trailingLFs = 0;
  while (trailingLFs < text.size() && text[text.size() - 1 - trailingLFs] == '\n') ++trailingLFs;
  if (oddBefore[pieces] != 0 || trailingLFs == 0) {
    lineCount = breaks + (text.empty() ? 0 : 1);
  } else {
    lineCount = breaks - (trailingLFs == text.size() ? trailingLFs : trailingLFs - 1);
  }

  // Block j starts after the (j * kLinesPerBlock)-th line break.
  blockStarts.assign((lineCount + kLinesPerBlock - 1) / kLinesPerBlock, 0);
  ValidatorParallel::For(pieces, workers, [&](size_t piece, size_t) {
    bool odd = oddBefore[piece] != 0;
    size_t line = breaksBefore[piece];
    ForEachLineBreak(text, pieceBegin(piece), pieceEnd(piece), quotes, odd, [&](size_t lf) {
      ++line;
      if (line % kLinesPerBlock == 0 && line / kLinesPerBlock < blockStarts.size()) {
        blockStarts[line / kLinesPerBlock] = lf + 1;
      }
    });
  });
}

std::string_view ValidatorListText::Line(size_t i) const {
  ValidatorLineCursor cursor(*this, i);
  return cursor.Next();
}

ValidatorLineCursor::ValidatorLineCursor(const ValidatorListText& list, size_t line)
    : list(list), line(0), position(0) {
  SkipTo(line);
}

std::string_view ValidatorLineCursor::Next() {
  const size_t end = ValidatorText::LineEnd(list.text, position, list.quotes);
  const std::string_view current(list.text.data() + position, end - position);
  position = end + 1;
  ++line;
  return current;
}

void ValidatorLineCursor::SkipTo(size_t target) {
  const size_t block = target / ValidatorListText::kLinesPerBlock;
  if (block < list.blockStarts.size() && block * ValidatorListText::kLinesPerBlock > line) {
    line = block * ValidatorListText::kLinesPerBlock;
    position = list.blockStarts[block];
  }
  while (line < target) Next();
}

std::string ValidatorListLayout::ReadListFile(const std::string& path, std::string buffer) {
  // As FWStream::ReadAll(false) reads, into a string with room for the whole
  // file and one byte more, which the end of the file is read into: a big
  // list is read in one go and not copied.
  buffer.clear();
  FWNotification ignored;
  FWFileStatus status;
  if (FWFile::Stat(ignored, path, status, TimeNone) && status.isFile &&
      buffer.capacity() < status.size + 1) {
    std::string().swap(buffer);
    buffer.reserve(status.size + 1);
    ValidatorParallel::PrepareMemory(buffer.data(), status.size,
                                     ValidatorParallel::Workers(SIZE_MAX, 0));
  }
  FWFile file(path, ModeRead, true);
  if (!file.Read(buffer, FWStream::kAll, FWStream::kAll)) return {};
  return buffer;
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
  if (binary) {
    fileType = FWFile::ContentType();
    lines = 0;
  } else if (list.encoding.width != 1) {
    fileType =
        list.encoding.width == 4 ? "text/plain; charset=utf-32" : "text/plain; charset=utf-16";
    if (list.encoding.littleEndian && !list.encoding.hasBom) fileType += "le";
  } else if (FWStringUtils::IsAscii(list.text)) {
    fileType = "text/plain; charset=us-ascii";
  } else if (charCount > 0) {
    fileType = "text/plain; charset=utf-8";
  } else {
    fileType = "text/plain";
  }

  lineCount = static_cast<int64_t>(lines);
  DetectSeparator(list, lines);

  analysed = true;
  header = false;
  phoneColumn = countryCodeColumn = localeColumn = -1;
  if (lines > 0) DetectHeader(list.Line(0));
}

void ValidatorListLayout::DetectSeparator(const ValidatorListText& list, size_t lines) {
  separator = 0;
  for (char candidate : kSeparatorCandidates) {
    if (SplitsEveryLineAlike(list, lines, candidate)) {
      separator = candidate;
      fileType = FWStringUtils::Replace(fileType, "plain", "csv", false);
      return;
    }
  }
}

bool ValidatorListLayout::SplitsEveryLineAlike(const ValidatorListText& list, size_t lines,
                                               char candidate) const {
  if (lines == 0) return false;
  const size_t expected = ValidatorText::CountFields(list.Line(0), candidate);
  if (expected < 2) return false;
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
  int32_t faxColumn = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string key = FWStringUtils::Translate(FWStringUtils::ToLower(fields[i]), " _", "");
    int32_t column = static_cast<int32_t>(i);
    switch (HeaderGroupOf(key)) {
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
        continue;
    }
    header = true;
  }
  // A one-column list whose first line names its column is still CSV.
  if (separator == 0 && header) {
    fileType = FWStringUtils::Replace(fileType, "plain", "csv", false);
  }
  // A fax column serves as the phone column only when none was named.
  if (phoneColumn == -1 && faxColumn != -1) phoneColumn = faxColumn;
}

void ValidatorListLayout::ReadNumbers(const std::string& path, Records& records) {
  ReadNumbersFrom(ValidatorListText::Decode(ReadListFile(path), lineBreak != "\n"), records);
}

void ValidatorListLayout::ReadNumbersFrom(const ValidatorListText& list, Records& records) {
  byteCount = list.byteCount;
  charCount = list.CharCount();
  lineCount = static_cast<int64_t>(list.LineCount());
  const size_t lines = list.LineCount();
  const size_t first = header && lines > 0 ? 1 : 0;
  const size_t count = lines - first;
  if (count >= UINT32_MAX) {
    FW_THROW(FWESizeExceeded, Format("%zu data lines", count));
  }
  // Every record is made first, so that threads can fill their own; existing
  // records are reused. Fresh memory is readied on all threads first.
  if (records.size() > count) records.resize(count);
  if (records.capacity() < count) {
    records.reserve(count);
    ValidatorParallel::PrepareMemory(records.data(), count * sizeof(ValidatorPhoneNumber),
                                     ValidatorParallel::Workers(SIZE_MAX, threads));
  }
  records.resize(count);

  // Only the fields up to the last column read are split off.
  const size_t fieldsRead =
      static_cast<size_t>(std::max({phoneColumn, countryCodeColumn, localeColumn, -1}) + 1);
  struct WorkerState {
    CountryCodes countryCodes;
    std::vector<std::string_view> fields;
    std::string numberField;
    std::string countryField;
    std::string localeField;
  };
  const size_t blocks =
      (lines + ValidatorListText::kLinesPerBlock - 1) / ValidatorListText::kLinesPerBlock;
  std::vector<WorkerState> states(ValidatorParallel::Workers(blocks, threads));
  ValidatorParallel::For(blocks, states.size(), [&](size_t block, size_t worker) {
    WorkerState& state = states[worker];
    const size_t begin = std::max(first, block * ValidatorListText::kLinesPerBlock);
    const size_t end = std::min(lines, (block + 1) * ValidatorListText::kLinesPerBlock);
    ValidatorLineCursor cursor(list, begin);
    for (size_t line = begin; line < end; ++line) {
      const std::string_view text = cursor.Next();
      ValidatorPhoneNumber& record = records[line - first];
      if (separator == 0) {
        record.InitNormalized(mode, text, state.countryCodes.For(countryCode), locale);
        continue;
      }
      ValidatorText::SplitFields(text, separator, state.fields, fieldsRead);
      record.InitNormalized(mode, FieldOr(state.fields, phoneColumn, state.numberField, {}),
                            state.countryCodes.For(FieldOr(state.fields, countryCodeColumn,
                                                           state.countryField, countryCode)),
                            FieldOr(state.fields, localeColumn, state.localeField, locale));
    }
  });
  MarkRepeats(records);
}

void ValidatorListLayout::MarkRepeats(Records& records) const {
  // The record indexes are grouped by partition, in list order within each,
  // by a counting sort over chunks of records; then each partition marks its
  // repeats with a set of its own. Every record is compared with the earlier
  // records of its partition, which are all the earlier records that can
  // have its key, so the marks are those of one pass over the list in order.
  const size_t count = records.size();
  const size_t partitions = PartitionsFor(count);
  const size_t chunk = std::max<size_t>(size_t{1} << 16, (count + 255) / 256);
  const size_t chunks = (count + chunk - 1) / chunk;
  const size_t workers = ValidatorParallel::Workers(chunks, threads);
  std::vector<uint32_t> offsets(chunks * partitions);  // per chunk and partition
  ValidatorParallel::For(chunks, workers, [&](size_t c, size_t) {
    uint32_t* chunkOffsets = &offsets[c * partitions];
    const size_t end = std::min(count, (c + 1) * chunk);
    for (size_t i = c * chunk; i < end; ++i) ++chunkOffsets[PartitionOf(records[i], partitions)];
  });
  std::vector<size_t> partitionStarts(partitions + 1);
  uint32_t position = 0;
  for (size_t partition = 0; partition < partitions; ++partition) {
    partitionStarts[partition] = position;
    for (size_t c = 0; c < chunks; ++c) {
      const uint32_t size = offsets[c * partitions + partition];
      offsets[c * partitions + partition] = position;
      position += size;
    }
  }
  partitionStarts[partitions] = position;

  std::vector<uint32_t> order;
  order.reserve(count);
  ValidatorParallel::PrepareMemory(order.data(), count * sizeof(uint32_t), workers);
  order.resize(count);
  ValidatorParallel::For(chunks, workers, [&](size_t c, size_t) {
    uint32_t* chunkOffsets = &offsets[c * partitions];
    const size_t end = std::min(count, (c + 1) * chunk);
    for (size_t i = c * chunk; i < end; ++i) {
      order[chunkOffsets[PartitionOf(records[i], partitions)]++] = static_cast<uint32_t>(i);
    }
  });
  ValidatorParallel::For(partitions,
                         ValidatorParallel::Workers(chunks > 1 ? partitions : 1, threads),
                         [&](size_t partition, size_t) {
                           const size_t begin = partitionStarts[partition];
                           const size_t end = partitionStarts[partition + 1];
                           // The records of a partition lie far apart: each is
                           // fetched a few records ahead of its test.
                           constexpr size_t kAhead = 8;
                           EntrySet entries(end - begin);
                           for (size_t i = begin; i < end; ++i) {
                             if (i + kAhead < end) __builtin_prefetch(&records[order[i + kAhead]]);
                             ValidatorPhoneNumber& record = records[order[i]];
                             if (!entries.Insert(record.key)) {
                               record.status = ValidatorPhoneNumber::kStatusDuplicate;
                             }
                           }
                         });
}

std::string ValidatorListLayout::JobConfiguration() const {
  if (!analysed) return "no file loaded";
  std::string text = "#S1#\n";
  if (!fileType.empty()) text += "FileType=\"" + fileType + "\"\n";
  if (charCount == 0 && byteCount > 0) {
    text += "CharsetMessage=\"file contains non-Unicode characters\"\n";
  }
  if (lineBreak == "\n") {
    text += "LineBreak=\"Unix\"\n";
  } else if (lineBreak == "\r\n") {
    text += "LineBreak=\"DOS\"\n";
  } else {
    text += "LineBreak=\"Mac\"\n";
  }
  text += header ? "Header=\"true\"\n" : "Header=\"false\"\n";
  text += Format("ByteCount=\"%llu\"\n", static_cast<unsigned long long>(byteCount));
  text += Format("CharCount=\"%llu\"\n", static_cast<unsigned long long>(charCount));
  text += Format("LineCount=\"%lld\"\n", static_cast<long long>(lineCount));
  text += countryCode.empty() ? "#CountryCode=\"US\"\n" : "CountryCode=\"" + countryCode + "\"\n";
  text += locale.empty() ? "#Locale=\"en\"\n" : "Locale=\"" + locale + "\"\n";
  text += mode.empty() ? "#Mode=\"e\"\n" : "Mode=\"" + mode + "\"\n";
  if (separator == ' ') {
    text += "Separator=\" \"\n";
  } else if (separator == '\t') {
    text += "Separator=\"<TAB>\"\n";
  } else if (separator != 0) {
    text += "Separator=\"";
    text += separator;
    text += "\"\n";
  } else {
    text += "#Separator=\",\"\n";
  }
  text += phoneColumn != -1 ? Format("PhoneColumn=\"%d\"\n", phoneColumn + 1)
                            : Format("#PhoneColumn=\"%d\"\n", 0);
  text += countryCodeColumn != -1 ? Format("CountryCodeColumn=\"%d\"\n", countryCodeColumn + 1)
                                  : Format("#CountryCodeColumn=\"%d\"\n", -1);
  text += localeColumn != -1 ? Format("LocaleColumn=\"%d\"\n", localeColumn + 1)
                             : Format("#LocaleColumn=\"%d\"\n", -1);
  return text;
}

bool ValidatorListLayout::LoadJobConfiguration(const std::string& path) {
  std::string content = ReadListFile(path);
  if (content.empty()) return false;
  bool versioned = content.find("#S1#\n") != std::string::npos;
  analysed = true;
  phoneColumn = 0;
  countryCodeColumn = -1;
  localeColumn = -1;

  // Columns count from 1 in a versioned file and from 0 in an older one; 0
  // means the first column in both.
  auto column = [versioned](const std::string& value) {
    uint32_t n = ValidatorText::ParseUnsigned(value);
    return static_cast<int32_t>(versioned && n != 0 ? n - 1 : n);
  };
  for (const std::string& line : FWStringUtils::Split(content, "\n")) {
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    std::string key = line.substr(0, equals);
    std::string value = FWStringUtils::Unquote(
        FWStringUtils::Trim(equals == std::string::npos ? line : line.substr(equals + 1)));
    if (key == "CountryCode") {
      countryCode = value;
    } else if (key == "Header") {
      header = value == "true" || value == "1";
    } else if (key == "LineBreak") {
      lineBreak = value == "DOS" ? "\r\n" : value == "Mac" ? "\r" : "\n";
    } else if (key == "Locale") {
      locale = value;
    } else if (key == "Mode") {
      mode = value;
    } else if (key == "Separator") {
      separator = value == "<TAB>" ? '\t' : value.empty() ? '\0' : value[0];
    } else if (key == "PhoneColumn") {
      phoneColumn = column(value);
    } else if (key == "CountryCodeColumn") {
      countryCodeColumn = column(value);
    } else if (key == "LocaleColumn") {
      localeColumn = column(value);
    }
  }
  return true;
}

std::string ValidatorListLayout::ViewText(const Records& records,
                                          const ValidatorPhoneNumberSelector& selector,
                                          const std::string& path) {
  std::vector<uint32_t> rows;
  for (size_t i = 0; i < records.size(); ++i) {
    if (selector(records[i])) rows.push_back(static_cast<uint32_t>(i));
  }
  return ViewText(records, rows, path);
}

std::string ValidatorListLayout::ViewText(const Records& records, const std::vector<uint32_t>& rows,
                                          const std::string& path,
                                          const std::vector<ValidatorOfflineResult>& offline) {
  if (IsJobPath(path)) {
    if (!LoadJobConfiguration(SiblingPath(path, ".jcf"))) return {};
    ValidatorListText list =
        ValidatorListText::Decode(ReadListFile(SiblingPath(path, ".txt")), lineBreak != "\n");
    return ViewTextFrom(list, records, rows, offline);
  }
  // The analysis reads the list file exactly as building the view reads it.
  ValidatorListText list = AnalyzeBytes(ReadListFile(path));
  return ViewTextFrom(list, records, rows, offline);
}

std::string ValidatorListLayout::ViewTextFrom(const ValidatorListText& list, const Records& records,
                                              const std::vector<uint32_t>& rows,
                                              const std::vector<ValidatorOfflineResult>& offline) {
  std::string text;
  WriteViewTextFrom(list, records, rows, offline, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

void ValidatorListLayout::WriteViewTextFrom(
    const ValidatorListText& list, const Records& records, const std::vector<uint32_t>& rows,
    const std::vector<ValidatorOfflineResult>& offline,
    const std::function<bool(std::string_view piece)>& write) {
  byteCount = list.byteCount;
  charCount = list.CharCount();
  lineCount = static_cast<int64_t>(list.LineCount());
  const size_t first = header ? 1 : 0;
  if (list.LineCount() != records.size() + first) return;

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
    CsvWriter writer(out, outputSeparator, lineBreak, header || begin > 0);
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
    for (size_t i = begin; i < end; ++i) {
      const uint32_t row = rows[i];
      if (row >= records.size()) continue;
      cursor.SkipTo(first + row);
      const std::string_view line = cursor.Next();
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
      const ValidatorPhoneNumber& record = records[row];
      if (row < offline.size() && offline[row].IsValid()) {
        writer.Field(ValidatorPhoneNumber::StatusName(record.status));
        const ValidatorOfflineTexts texts =
            ValidatorOfflineCheck::Texts(record.Number(), record.CountryCode(), offline[row]);
        for (const std::string* text :
             {&texts.lineType, &texts.nationalFormat, &texts.internationalFormat, &texts.region,
              &texts.location}) {
          writer.Field(*text);
        }
      } else {
        writer.FollowingFields(resultColumnsFor(record.status), 1 + kResultTexts);
      }
    }
  };
  ValidatorParallel::InOrder(rowParts, ValidatorParallel::Workers(rowParts, threads), buildPart,
                             write);
}
