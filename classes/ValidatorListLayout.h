#pragma once
// ValidatorListLayout: the layout of one phone list file (encoding, line break,
// separator, header and the columns of number, country and locale), worked
// out from the file's bytes alone or read from a job configuration file, and
// the operations that depend on it: reading the records, writing the job
// configuration text, and building the text of a view for saving.
//
// Each job has a source file of its own: the layout detection, with the
// reading and naming of list files, in ValidatorListLayout.cpp; the decoded
// text and its lines (ValidatorListText, ValidatorLineCursor) in
// ValidatorListText.cpp; the records and their duplicate test in
// ValidatorListReading.cpp; the job configuration text in
// ValidatorJobConfiguration.cpp; the text of a view in ValidatorViewText.cpp.
//
// A plain value, built fresh for each use and used by one thread at a time.
// No operation raises for unreadable or unsuitable input: such a file reads
// as an empty list.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FWNotification.h"
#include "FWStringUtils.h"
#include "ValidatorEntryKey.h"
#include "ValidatorListRecords.h"
#include "ValidatorOfflineCheck.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorRecordSet.h"
#include "ValidatorSelectors.h"

// The text of a list file as the list operations see it: decoded to UTF-8
// (an 8-bit text that is not UTF-8 keeps its bytes), with CR LF and lone CR
// turned into LF unless the list's line break is LF, and split into lines at
// every LF outside double quotes, without the empty lines at the end. Counts
// and positions are 64-bit: a list may be larger than 4 GiB.
struct ValidatorListText {
  // Lines are found by walking from the start of their block.
  static constexpr size_t kLinesPerBlock = 1024;

  uint64_t byteCount = 0;                // size of the file as read
  FWStringUtils::TextEncoding encoding;  // as detected from the bytes
  std::string text;
  uint64_t lineCount = 0;
  bool quotes = false;  // the text holds a double quote
  // Where lines 0, kLinesPerBlock, 2 * kLinesPerBlock ... start: a list of a
  // million lines needs no index entry per line.
  std::vector<size_t> blockStarts;

  // Decodes the bytes of a list file, normalising its line breaks when asked.
  static ValidatorListText Decode(std::string bytes, bool normalizeLineBreaks);
  // A text decoded already, such as a piece of whole lines of a list read in
  // pieces; byteCount is its size.
  static ValidatorListText OfText(std::string text, const FWStringUtils::TextEncoding& encoding);

  size_t LineCount() const { return lineCount; }
  // The UTF-16 length of the text; 0 when it is not valid UTF-8. Counted
  // when first asked for: counting the lines needs no more.
  uint64_t CharCount() const;
  // Line i, with its quotes, without its LF; i < LineCount(). For single
  // lines: ValidatorLineCursor goes through many.
  std::string_view Line(size_t i) const;
  // Notes where every line starts, four bytes a line, so that IndexedLine
  // finds any line at once.
  void IndexLines();
  // Line(i), found at once when the lines are indexed.
  std::string_view IndexedLine(size_t i) const;

 private:
  // Fills lineCount, quotes and blockStarts from the text.
  void FindLines();
  // Where line i starts, when the lines are indexed and it is not far from
  // its block's start.
  std::optional<size_t> IndexedStart(size_t i) const;

  mutable std::optional<uint64_t> charCount;
  // Where each line starts, from the start of its block; kFar for a line
  // too far from it, which is found by walking from there.
  static constexpr uint32_t kFar = UINT32_MAX;
  std::vector<uint32_t> lineOffsets;
};

// Goes through the lines of a list text in order.
class ValidatorLineCursor {
 public:
  // At line `line`, at most LineCount().
  ValidatorLineCursor(const ValidatorListText& list, size_t line);

  size_t LineNumber() const { return line; }
  // Where the current line starts in the text.
  size_t Position() const { return position; }
  // The current line; then the cursor is at the next one. Not at the end.
  std::string_view Next();
  // Next for a list without double quotes, whose line is split on the way
  // into all its fields at separator (ValidatorText::SplitUnquotedLine).
  void NextFields(char separator, std::vector<std::string_view>& fields);
  const ValidatorListText& List() const { return list; }
  // Moves forward to line target, at most LineCount(), from the nearest
  // block start when that is closer.
  void SkipTo(size_t target);

 private:
  const ValidatorListText& list;
  size_t line;
  size_t position;  // where line starts in the text
};

// What the result columns of a list's lines need of their records: how
// many there are, each one's status and the offline check's result, and
// the check's texts for a record it found valid. Asked from several threads
// at once.
class ValidatorResultSource {
 public:
  virtual ~ValidatorResultSource() = default;
  virtual size_t RecordCount() const = 0;
  virtual int32_t Status(size_t record) const = 0;
  virtual ValidatorOfflineResult OfflineResult(size_t record) const = 0;
  virtual ValidatorOfflineTexts OfflineTexts(size_t record,
                                             const ValidatorOfflineResult& result) const = 0;
};

// The results of records held whole, such as those of a piece of a list,
// with the offline check's results of them.
class ValidatorRecordResults final : public ValidatorResultSource {
 public:
  // offline: the results of the records, or none.
  ValidatorRecordResults(const std::vector<ValidatorPhoneNumber>& records,
                         const std::vector<ValidatorOfflineResult>& offline)
      : records(records), offline(offline) {}
  size_t RecordCount() const override { return records.size(); }
  int32_t Status(size_t record) const override { return records[record].status; }
  ValidatorOfflineResult OfflineResult(size_t record) const override {
    return record < offline.size() ? offline[record] : ValidatorOfflineResult{};
  }
  ValidatorOfflineTexts OfflineTexts(size_t record,
                                     const ValidatorOfflineResult& result) const override {
    return ValidatorOfflineCheck::Texts(records[record].Number(), records[record].CountryCode(),
                                        result);
  }

 private:
  const std::vector<ValidatorPhoneNumber>& records;
  const std::vector<ValidatorOfflineResult>& offline;
};

class ValidatorListLayout {
 public:
  using Records = std::vector<ValidatorPhoneNumber>;

  // The labels of the six result columns that a saved view appends to the
  // list's header line. At the end of a header line they name no column of
  // the list, so that a saved view opened again reads as the list it came
  // from.
  static constexpr std::array<std::string_view, 6> kResultLabels = {
      "Status", "Line Type", "Format National", "Format International", "Country", "Location"};

  // 0-based columns of number, country and locale; -1 when unknown.
  int32_t phoneColumn = -1;
  int32_t countryCodeColumn = -1;
  int32_t localeColumn = -1;
  uint64_t byteCount = 0;
  uint64_t charCount = 0;   // UTF-16 length of the decoded text; 0 when not valid UTF-8
  int64_t lineCount = 0;    // lines without the empty ones at the end
  std::string countryCode;  // list defaults, set only by a job configuration
  std::string fileType;     // content type, such as "text/csv; charset=utf-8"
  std::string lineBreak;    // "\n", "\r\n" or "\r"
  std::string locale;
  std::string mode;
  bool analysed = false;  // filled by Analyze or LoadJobConfiguration
  bool header = false;    // the first line names columns
  char separator = 0;     // 0: one field per line
  // Threads that read a list's lines (0: the machine's cores); the result is
  // the same for any number.
  size_t threads = 0;
  // The most data lines a list may have, at most kMostRecords: the records
  // are counted with 32-bit indexes, and 2^32 - 1 means none.
  static constexpr size_t kMostRecords = UINT32_MAX - 1;
  size_t mostRecords = kMostRecords;

  // The separators a list may have, in the order they are tried.
  static constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

  // Works out the layout of the list file at path (UTF-8). An unreadable file
  // is analysed as an empty one.
  void Analyze(const std::string& path);

  // Reads the list file with this layout into records held whole, one per
  // data line in file order, marking every repeat of an earlier entry
  // DUPLICATE; updates byteCount, charCount and lineCount. Existing records
  // are reused. Answers the records that are no repeat, the first of each
  // entry. Raises FWESizeExceeded for a list of more data lines than
  // mostRecords. A loaded list keeps its records compactly instead
  // (ReadListRecords).
  ValidatorRecordSet ReadNumbers(const std::string& path, Records& records);

  // Reading a list in pieces (ScanFile): done; not done, since the list is
  // no 8-bit text in a regular file (UTF-16 or UTF-32, binary, a pipe) or
  // changed while it was read; or the file cannot be read.
  enum class ScanResult { Scanned, NotScannable, Unreadable };
  // The records of the data lines of one piece of a list read in pieces, in
  // file order, with their texts and status and without their keys, which
  // the duplicate test does not need: lines firstLine on of the piece's
  // text, whose first piece
  // starts with the header line when the list has one. worker, below
  // ScanWorkers(), names the thread the piece is handed to.
  using PieceVisit = std::function<void(size_t worker, const ValidatorListText& piece,
                                        size_t firstLine, Records& records)>;
  // Analyze and ReadNumbers without holding the list: the file at path is
  // read once in pieces of whole lines, whose records are handed to visit
  // piece by piece in file order, one piece at a time on the piece's
  // thread, every repeat of an earlier entry marked DUPLICATE, and not kept. The pieces are read
  // and their records made on ScanWorkers() threads at once, each thread working on a piece of its
  // own; work, when given, is called for each piece on its thread once its
  // repeats are marked, for several pieces at once and not in order, for
  // what needs no other piece (such as building its part of a view), which
  // the piece's visit then takes from what the worker keeps. The memory held
  // grows with the list's distinct entries, not with its lines. Unreadable,
  // with the path and the system's reason in error, when the file cannot be
  // read; NotScannable, before any piece is visited or, for a list changed
  // while it was read, after some were, when it must be read whole. Raises
  // FWESizeExceeded as ReadNumbers does.
  ScanResult ScanFile(FWNotification& error, const std::string& path, const PieceVisit& visit,
                      const PieceVisit& work = {});
  // The threads ScanFile works on: the workers its visits name.
  size_t ScanWorkers() const;
  // The bytes ScanFile reads at a time: a piece holds the whole lines among
  // them, a line longer than this making a piece of its own.
  static constexpr size_t kScanBytes = size_t{1} << 19;
  size_t scanBytes = kScanBytes;

  // The layout as job configuration text ("#S1#" format); "no file loaded"
  // when the layout was never filled.
  std::string JobConfiguration() const;

  // Reads a job configuration file into the layout. False, leaving the layout
  // unchanged, when the file is empty or cannot be read.
  bool LoadJobConfiguration(const std::string& path);

  // The text of a view for saving: the lines of the list file at path whose
  // records the selector picks, each with the six result columns appended, in
  // CSV form joined by the list's line break. Fills this (fresh) layout by
  // analysing the file, or for a ".job" file from the ".jcf" beside it, whose
  // lines then come from the ".txt" beside it. Empty when the file no longer
  // has a line per record.
  std::string ViewText(const Records& records, const ValidatorPhoneNumberSelector& selector,
                       const std::string& path);
  // The same for the records at rows, indexes in ascending order, such as a
  // view's rows, with their results: the records the offline check found
  // valid get their five result texts.
  std::string ViewText(const ValidatorResultSource& results, const std::vector<uint32_t>& rows,
                       const std::string& path);

  // The list at path as ViewText reads it, filling this (fresh) layout: the
  // file analysed, or for a ".job" file the ".txt" beside it read with the
  // layout of the ".jcf" beside it; none when that cannot be read.
  std::optional<ValidatorListText> ReadViewList(const std::string& path);

  // The same operations on a list already read, so that loading a list reads
  // the file once: AnalyzeBytes analyses the bytes of a list file and answers
  // its text, which ReadNumbersFrom and ViewTextFrom take instead of reading
  // the file again. ViewTextFrom uses this layout as it is, and sets its
  // counts from the list.
  ValidatorListText AnalyzeBytes(std::string bytes);
  // AnalyzeBytes in two steps: DecodeBytes detects the line break and
  // decodes the text (setting byteCount and lineCount), which is enough to
  // count the lines; AnalyzeText works out the rest of the layout.
  ValidatorListText DecodeBytes(std::string bytes);
  void AnalyzeText(const ValidatorListText& list);
  ValidatorRecordSet ReadNumbersFrom(const ValidatorListText& list, Records& records);
  // The records of a loaded list, a few bytes each (see
  // ValidatorListRecords), with their entries; sets the counts and raises
  // as ReadNumbers does. The records are read a batch at a time, so that
  // their whole texts are never held for the whole list.
  ValidatorListRecords ReadListRecords(const ValidatorListText& list);
  std::string ViewTextFrom(const ValidatorListText& list, const ValidatorResultSource& results,
                           const std::vector<uint32_t>& rows);
  // ViewTextFrom's text written piece by piece to write, in order: a big
  // view is built on several threads while its first pieces are being
  // written, and saved without ever being whole in memory. Nothing is
  // written when the list no longer matches the records; write answering
  // false stops the writing. Unlike ViewTextFrom it leaves the counts of
  // this layout as they are: it only reads the layout and the list, so
  // that views of one list can be written on several threads at once.
  // Rows may come in any order (a sorted view): rows in ascending order are
  // read by walking the lines, others each by itself through the list's
  // line index (ValidatorListText::IndexedLine). continues: the text follows
  // lines written before, such as those of an earlier piece of the list
  // (ScanFile), so that its first line, too, starts with a line break.
  void WriteViewTextFrom(const ValidatorListText& list, const ValidatorResultSource& results,
                         const std::vector<uint32_t>& rows,
                         const std::function<bool(std::string_view piece)>& write,
                         bool continues = false) const;

  // Records at rows as a table that a spreadsheet pastes into cells, written
  // piece by piece to write: the list's header line first when it has one,
  // then for each row, in the order given, the fields of its line split with
  // this layout; each line followed by the six result columns as a saved
  // view has them. Fields are separated by TAB and quoted as
  // ValidatorText::AppendTableField quotes, and every line ends with LF.
  // False, writing nothing, when the list no longer has a line per record;
  // write answering false stops the writing. Only reads the layout and the
  // list.
  bool WriteTableTextFrom(const ValidatorListText& list, const ValidatorResultSource& results,
                          const std::vector<uint32_t>& rows,
                          const std::function<bool(std::string_view piece)>& write) const;

  // The whole file, or the empty text when it cannot be read. The file is
  // read into buffer, whose memory is used again when it has room.
  static std::string ReadListFile(const std::string& path, std::string buffer = {});
  // The whole file into bytes, using their memory again when it has room;
  // false, with the path and the system's reason in error, when the file
  // cannot be read (bytes are then empty).
  static bool ReadListFile(FWNotification& error, const std::string& path, std::string& bytes);
  // The bytes read so far and the file's size, 0 when unknown (a pipe).
  using ReadProgress = std::function<bool(uint64_t bytesRead, uint64_t byteCount)>;
  static constexpr uint32_t kProgressBytes = uint32_t{32} << 20;
  // The same, read in pieces of kProgressBytes, each reported to progress;
  // progress answering false stops the reading with ValidatorParallel::Stopped.
  static bool ReadListFile(FWNotification& error, const std::string& path, std::string& bytes,
                           const ReadProgress& progress);
  // Whether the list file at path still holds the text of list, whose
  // line break was listLineBreak: the same text in the same encoding with
  // the same line breaks, as decoding the file now would give it. Read in
  // pieces, so that the list is never held twice, and reported to progress
  // as ReadListFile reports; an unreadable file holds no list. Nothing when
  // that cannot be told in pieces (a list that is not 8-bit, or not a
  // regular file): the file must then be read whole.
  static std::optional<bool> FileHoldsText(const std::string& path, const ValidatorListText& list,
                                           const std::string& listLineBreak,
                                           const ReadProgress& progress);
  // The path names a job file: its extension is ".job" (lower case).
  static bool IsJobPath(const std::string& path);
  // The path beside a list path with the same base name and another extension.
  static std::string SiblingPath(const std::string& path, const char* extension);

 private:
  void DetectSeparator(const ValidatorListText& list, size_t lines);
  // Whether every line of the list splits into as many fields at candidate
  // as the first line, which splits into at least 2.
  bool SplitsEveryLineAlike(const ValidatorListText& list, size_t lines, char candidate) const;
  // Whether lines [0, lines) of the list split into expected fields at
  // candidate.
  bool LinesSplitInto(const ValidatorListText& list, size_t lines, char candidate,
                      size_t expected) const;
  void UseSeparator(char candidate);
  // The content type from what the analysis found of the whole text; ascii
  // is asked only for an 8-bit text that is not binary.
  void SetFileType(bool binary, const FWStringUtils::TextEncoding& encoding,
                   const std::function<bool()>& ascii);
  // Fills records, one per line of the list from line first on, without the
  // duplicate test.
  void ReadRecordsFrom(const ValidatorListText& list, size_t first, Records& records) const;
  // The same for lines [begin, end).
  void ReadRecordsIn(const ValidatorListText& list, size_t begin, size_t end,
                     Records& records) const;
  // ReadRecordsIn for a duplicate test with a table of entries: the records
  // get their texts and no key, and keys the keys of their entries. With
  // fields, false when a line of the list up to end does not split into as
  // many at the separator (which the list must have), and the records are
  // of no use.
  bool ReadEntriesIn(const ValidatorListText& list, size_t begin, size_t end, Records& records,
                     std::vector<ValidatorEntryKey>& keys,
                     std::optional<size_t> fields = std::nullopt) const;
  // The keys of the entries of lines [begin, end), without their records.
  void ReadKeysIn(const ValidatorListText& list, size_t begin, size_t end,
                  std::vector<ValidatorEntryKey>& keys) const;
  // Sets the counts from the list; answers the first data line. Raises
  // FWESizeExceeded for more data lines than mostRecords.
  size_t CountLines(const ValidatorListText& list);
  void DetectHeader(std::string_view firstLine);
};
