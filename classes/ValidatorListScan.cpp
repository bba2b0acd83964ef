// ValidatorListLayout: reading a list file in pieces of whole lines, for the
// work that needs no more than one pass over the records, such as counting
// them: the list is never held whole, and the duplicate test keeps a compact
// key per distinct entry.

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FWException.h"
#include "FWFile.h"
#include "FWPlatform.h"
#include "ValidatorEntryTable.h"
#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

namespace {

// Cuts a list file into pieces of whole lines, decoded as a list text is
// (the byte-order mark dropped, the line breaks normalised when the list's
// are not LF): a line ends at an LF outside double quotes, so each piece
// starts outside quotes. A piece ends after a line that is not empty: the
// empty lines at a piece's end would read as the end of the list.
class PieceReader {
 public:
  // Reading readBytes at a time.
  PieceReader(const std::string& path, bool hasBom, size_t readBytes)
      : file(path, ModeRead, true), skip(hasBom ? 3 : 0), readBytes(readBytes) {}

  // The next piece; false at the end, or when reading fails (Failed).
  bool Next(std::string& piece) {
    for (;;) {
      if (!ended) ReadMore();
      if (failed) return false;
      if (!lineBreak.has_value()) DetectLineBreak();
      if (!ended && !lineBreak.has_value()) continue;
      if (ended) {
        if (buffer.empty()) return false;
        Normalize();
        piece.swap(buffer);
        buffer.clear();
        return true;
      }
      Normalize();
      const size_t cut = LastCut();
      if (cut == 0) continue;
      // The piece takes the buffer's memory, and the buffer the lines after
      // the cut.
      piece.swap(buffer);
      buffer.assign(piece, cut);
      piece.resize(cut);
      return true;
    }
  }

  bool Failed() const { return failed; }
  FWNotification Error() const { return file.GetLastError(); }
  uint64_t BytesRead() const { return bytesRead; }
  // The list's line break, "\n" when it has none.
  const std::string& LineBreak() const { return *lineBreak; }

 private:
  void ReadMore() {
    const size_t before = buffer.size();
    buffer.append(heldCr ? "\r" : "");
    heldCr = false;
    const size_t raw = buffer.size();
    buffer.reserve(raw + readBytes);
    if (!file.Read(buffer, readBytes, FWStream::kAll)) {
      failed = true;
      return;
    }
    const size_t got = buffer.size() - raw;
    bytesRead += got;
    ended = got < readBytes;
    const size_t dropped = std::min(skip, buffer.size() - before);
    buffer.erase(before, dropped);
    skip -= dropped;
  }

  void DetectLineBreak() {
    const size_t first = buffer.find_first_of("\r\n");
    if (first == std::string::npos) {
      if (ended) lineBreak = "\n";
    } else if (first + 1 < buffer.size() || ended) {
      lineBreak = FWStringUtils::DetectLineBreak(buffer, "\n");
    }
  }

  // CR LF and a lone CR become LF, unless the list's line break is LF; a CR
  // at the end of what was read waits for what follows it.
  void Normalize() {
    if (*lineBreak == "\n") return;
    if (!ended && !buffer.empty() && buffer.back() == '\r') {
      buffer.pop_back();
      heldCr = true;
    }
    ValidatorText::NormalizeLineBreaksInPlace(buffer);
  }

  // Where the last piece in the buffer ends: after an LF outside quotes that
  // ends a line that is not empty; 0 when there is none.
  size_t LastCut() const {
    size_t quotes = buffer.find('"') == std::string::npos
                        ? 0
                        : static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '"'));
    size_t end = buffer.size();
    while (end > 1) {
      const size_t lf = buffer.rfind('\n', end - 1);
      if (lf == std::string::npos || lf == 0) return 0;
      if (quotes > 0) {
        quotes -=
            static_cast<size_t>(std::count(buffer.begin() + static_cast<std::ptrdiff_t>(lf),
                                           buffer.begin() + static_cast<std::ptrdiff_t>(end), '"'));
      }
      if (quotes % 2 == 0 && buffer[lf - 1] != '\n') return lf + 1;
      end = lf;
    }
    return 0;
  }

  FWFile file;
  size_t skip;  // of the byte-order mark, still to be dropped
  size_t readBytes;
  std::string buffer;
  std::optional<std::string> lineBreak;
  uint64_t bytesRead = 0;
  bool heldCr = false;
  bool ended = false;
  bool failed = false;
};

// The most entries the duplicate test makes room for before it has seen
// them: 12 MB.
constexpr uint64_t kMostReserved = uint64_t{1} << 20;

// The entries of a list read in pieces: a set of the first twelve bytes of
// their keys.
using EntryKeys = ValidatorEntryTable<ValidatorNoValue>;

// The pieces of one list read by ScanFile, on several threads: each thread
// reads a piece in turn, makes its records while the others read and make
// theirs, and then, in file order, marks the piece's repeats; after the
// piece's work, out of order, the visits follow in file order too. A thread
// keeps one piece at a time, so that the memory held is that of a piece per
// thread. The repeats are marked in groups of partitions of the set, a
// group at a time, each group in file order on its own: while one thread
// marks the first group of a piece, another marks the second of the piece
// before.
class PieceScan {
 public:
  PieceScan(size_t workers, uint64_t fileSize)
      : pieces(workers), fileSize(fileSize), marked(std::min(workers, EntryKeys::kPartitions), 0) {}

  // Where the first piece is read to, before Run, for the layout.
  std::string& FirstPiece() { return pieces[0].text; }

  // The records of a piece's data lines from line first on, and the keys of
  // their entries; false when its lines do not split as the first line does.
  using ReadPiece = std::function<bool(const ValidatorListText& piece, size_t first,
                                       ValidatorListLayout::Records& records,
                                       std::vector<ValidatorEntryKey>& keys)>;

  // Reads and visits the pieces, the first one read already, whose first
  // line is a header line or not; false when a piece is no 8-bit text or
  // its lines split otherwise, and the list must be read whole.
  bool Run(PieceReader& reader, bool hasHeader, size_t mostRecords, const ReadPiece& readPiece,
           const ValidatorListLayout::PieceVisit& visit,
           const ValidatorListLayout::PieceVisit& work) {
    header = hasHeader;
    most = mostRecords;
    pieces[0].firstData = header ? 1 : 0;
    ValidatorParallel::For(pieces.size(), pieces.size(), [&](size_t worker, size_t) {
      Piece& piece = pieces[worker];
      try {
        bool held = worker == 0;
        while (held || ReadNext(reader, piece)) {
          held = false;
          Make(piece, readPiece);
          for (size_t group = 0; group < marked.size(); ++group) {
            if (!WaitForTurn(marked[group], piece.number)) return;
            if (group == 0 && !Count(piece)) return Stop();
            MarkRepeats(piece, group);
            PassTurn(marked[group]);
          }
          if (work) work(worker, piece.list, piece.firstData, piece.records);
          if (!WaitForTurn(visited, piece.number)) return;
          visit(worker, piece.list, piece.firstData, piece.records);
          PassTurn(visited);
          piece.text = std::move(piece.list.text);  // its memory serves the next piece
        }
      } catch (...) {
        Stop();
        throw;
      }
    });
    return scannable;
  }

  uint64_t Lines() const { return lines; }
  uint64_t Units() const { return units; }
  bool Valid() const { return valid; }
  bool Ascii() const { return ascii; }

 private:
  struct Piece {
    std::string text;
    ValidatorListText list;
    ValidatorListLayout::Records records;
    std::vector<ValidatorEntryKey> keys;  // of the records' entries
    uint64_t number = 0;                  // in file order
    size_t firstData = 0;
    bool readable = true;  // 8-bit text whose lines split as the first does
    bool ascii = true;
    uint64_t units = 0;
    // The records' indexes by group, in file order within each: those of
    // group g from groupStarts[g] on.
    std::vector<uint32_t> grouped;
    std::vector<size_t> groupStarts;
  };

  bool ReadNext(PieceReader& reader, Piece& piece) {
    std::lock_guard<std::mutex> held(reading);
    if (stopped || !reader.Next(piece.text)) return false;
    piece.number = read++;
    piece.firstData = 0;
    return true;
  }

  // The piece's records, of an 8-bit text whose lines split alike.
  void Make(Piece& piece, const ReadPiece& readPiece) const {
    const FWStringUtils::TextEncoding pieceEncoding{1, false, false};
    piece.readable = piece.text.find('\0') == std::string::npos;
    if (!piece.readable) return;
    piece.list = ValidatorListText::OfText(std::move(piece.text), pieceEncoding);
    piece.units = piece.list.CharCount();
    piece.ascii = FWStringUtils::IsAscii(piece.list.text);
    piece.readable = readPiece(piece.list, piece.firstData, piece.records, piece.keys);
    if (piece.readable) Group(piece);
  }

  size_t GroupOf(const ValidatorEntryKey& key) const {
    return EntryKeys::PartitionOf(key) * marked.size() / EntryKeys::kPartitions;
  }

  // Sorts the piece's records by group, by counting.
  void Group(Piece& piece) const {
    const std::vector<ValidatorEntryKey>& keys = piece.keys;
    piece.groupStarts.assign(marked.size() + 1, 0);
    for (const ValidatorEntryKey& key : keys) ++piece.groupStarts[GroupOf(key) + 1];
    for (size_t group = 1; group <= marked.size(); ++group) {
      piece.groupStarts[group] += piece.groupStarts[group - 1];
    }
    std::vector<size_t> next(piece.groupStarts.begin(), piece.groupStarts.end() - 1);
    piece.grouped.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      piece.grouped[next[GroupOf(keys[i])]++] = static_cast<uint32_t>(i);
    }
  }

  // Counts the piece, in the first group's turn; false when the list must
  // be read whole.
  bool Count(const Piece& piece) {
    if (!piece.readable) return scannable = false;
    lines += piece.list.LineCount();
    const uint64_t dataLines = lines - (header ? 1 : 0);
    if (dataLines > most) {
      FW_THROW(FWESizeExceeded,
               FWStringUtils::Format("%zu data lines, more than the %zu a list may have",
                                     static_cast<size_t>(dataLines), most));
    }
    valid = valid && (piece.units > 0 || piece.list.text.empty());
    units += piece.units;
    ascii = ascii && piece.ascii;
    // The first piece tells about how many entries the list has: the set
    // gets room for as many at once, up to a bound, instead of growing to
    // it step by step.
    if (piece.number == 0 && !piece.list.text.empty()) {
      entries.Reserve(static_cast<size_t>(std::min<uint64_t>(
          kMostReserved, piece.records.size() * fileSize / piece.list.text.size())));
    }
    return true;
  }

  // Marks the piece's repeats of earlier entries in one group, in its turn.
  void MarkRepeats(Piece& piece, size_t group) {
    const std::vector<ValidatorEntryKey>& keys = piece.keys;
    const uint32_t* begin = piece.grouped.data() + piece.groupStarts[group];
    const uint32_t* end = piece.grouped.data() + piece.groupStarts[group + 1];
    // The set is far bigger than the caches: each key's slot is fetched a
    // few keys ahead of its test.
    constexpr ptrdiff_t kAhead = 8;
    for (const uint32_t* index = begin; index < end; ++index) {
      if (end - index > kAhead) {
        const ValidatorEntryKey& ahead = keys[index[kAhead]];
        entries.Prefetch(EntryKeys::PartitionOf(ahead), ahead);
      }
      const ValidatorEntryKey& key = keys[*index];
      ValidatorNoValue none;
      if (!entries.Insert(EntryKeys::PartitionOf(key), key, none)) {
        piece.records[*index].status = ValidatorPhoneNumber::kStatusDuplicate;
      }
    }
  }

  // Waits until the pieces before the numbered one have passed turn; false
  // when the scan stopped.
  bool WaitForTurn(const uint64_t& turn, uint64_t number) {
    std::unique_lock<std::mutex> held(lock);
    turnPassed.wait(held, [&] { return stopped || turn == number; });
    return !stopped;
  }
  void PassTurn(uint64_t& turn) {
    {
      std::lock_guard<std::mutex> held(lock);
      ++turn;
    }
    turnPassed.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> held(lock);
      stopped = true;
    }
    turnPassed.notify_all();
  }

  bool header = false;        // the first piece starts with a header line
  size_t most = 0;            // data lines
  std::vector<Piece> pieces;  // one per thread
  const uint64_t fileSize;
  EntryKeys entries;
  std::mutex reading;
  uint64_t read = 1;  // pieces; the first was read before
  std::mutex lock;
  std::condition_variable turnPassed;
  std::vector<uint64_t> marked;  // by group: the pieces whose repeats are marked
  uint64_t visited = 0;          // pieces visited
  std::atomic<bool> stopped{false};
  // Of the pieces counted, in their turns.
  bool scannable = true;
  uint64_t lines = 0;
  uint64_t units = 0;
  bool valid = true;
  bool ascii = true;
};

}  // namespace

size_t ValidatorListLayout::ScanWorkers() const {
  return ValidatorParallel::Workers(SIZE_MAX, threads);
}

ValidatorListLayout::ScanResult ValidatorListLayout::ScanFile(FWNotification& error,
                                                              const std::string& path,
                                                              const PieceVisit& visit,
                                                              const PieceVisit& work) {
  FWFileStatus status;
  if (!FWFile::Stat(error, path, status, TimeNone)) return ScanResult::Unreadable;
  if (!status.isFile || status.size == 0) return ScanResult::NotScannable;

  // The encoding is the whole file's: its first bytes and size tell a
  // byte-order mark, and a NUL byte anywhere makes it another than 8-bit.
  std::string start;
  {
    FWFile file(path, ModeRead, true);
    if (!file.Read(start, 3, FWStream::kAll)) {
      error = file.GetLastError();
      return ScanResult::Unreadable;
    }
  }
  const bool hasBom = status.size > 2 && start == "\xEF\xBB\xBF";
  if (!hasBom && status.size % 2 == 0 &&
      (start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE"))) {
    return ScanResult::NotScannable;
  }

  // The list is read once. Its separator is the first that splits its first
  // line into two fields or more, which every later line is checked to
  // split into as many: a list whose lines split otherwise must be read
  // whole. The rest of the layout comes from the first line, or from all
  // lines as they go by.
  PieceReader reader(path, hasBom, scanBytes);
  PieceScan scan(ScanWorkers(), status.size);
  if (reader.Next(scan.FirstPiece())) {
    const std::string& text = scan.FirstPiece();
    // A list of nothing but line breaks has no line to tell its layout.
    if (text.find_first_not_of('\n') == std::string::npos) return ScanResult::NotScannable;
    const std::string firstLine =
        text.substr(0, ValidatorText::LineEnd(text, 0, ValidatorText::HasQuote(text)));
    separator = 0;
    size_t expected = 0;
    for (char candidate : kSeparators) {
      expected = ValidatorText::CountFields(firstLine, candidate);
      if (expected >= 2) {
        separator = candidate;
        break;
      }
    }
    header = false;
    phoneColumn = countryCodeColumn = localeColumn = -1;
    DetectHeader(firstLine);
    // What a view of the list written as it is read needs.
    lineBreak = reader.LineBreak();
    // Each piece is read on one thread.
    ValidatorListLayout pieceLayout = *this;
    pieceLayout.threads = 1;
    const auto readPiece = [&pieceLayout, expected](const ValidatorListText& piece, size_t first,
                                                    Records& records,
                                                    std::vector<ValidatorEntryKey>& keys) {
      return pieceLayout.ReadEntriesIn(
          piece, first, piece.LineCount(), records, keys,
          pieceLayout.separator != 0 ? std::optional<size_t>(expected) : std::nullopt);
    };
    if (!scan.Run(reader, header, std::min(mostRecords, kMostRecords), readPiece, visit, work)) {
      return ScanResult::NotScannable;
    }
  }
  if (reader.Failed()) {
    error = reader.Error();
    return ScanResult::Unreadable;
  }
  if (reader.BytesRead() != status.size) return ScanResult::NotScannable;

  byteCount = status.size;
  charCount = scan.Valid() ? scan.Units() : 0;
  lineCount = static_cast<int64_t>(scan.Lines());
  lineBreak = reader.LineBreak();
  const bool ascii = scan.Ascii();
  SetFileType(false, FWStringUtils::TextEncoding{1, false, hasBom}, [ascii] { return ascii; });
  if (separator != 0) UseSeparator(separator);
  // A one-column list whose first line names its column is still CSV.
  if (separator == 0 && header) fileType = FWStringUtils::Replace(fileType, "plain", "csv", false);
  analysed = true;
  return ScanResult::Scanned;
}

std::optional<bool> ValidatorListLayout::FileHoldsText(const std::string& path,
                                                       const ValidatorListText& list,
                                                       const std::string& listLineBreak,
                                                       const ReadProgress& progress) {
  if (list.encoding.width != 1 || list.text.find('\0') != std::string::npos) return std::nullopt;
  FWNotification unread;
  FWFileStatus status;
  if (!FWFile::Stat(unread, path, status, TimeNone) || !status.isFile || status.size == 0) {
    return std::nullopt;
  }
  std::string start;
  if (!FWFile(path, ModeRead, true).Read(start, 3, FWStream::kAll)) return false;
  // A text of another encoding is another text; so is one with or without
  // a byte-order mark that the list had not.
  const bool hasBom = status.size > 2 && start == "\xEF\xBB\xBF";
  if (hasBom != list.encoding.hasBom ||
      (!hasBom && status.size % 2 == 0 &&
       (start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE")))) {
    return false;
  }
  PieceReader reader(path, hasBom, kScanBytes);
  std::string piece;
  size_t compared = 0;
  uint64_t reported = 0;
  const auto report = [&] {
    reported = reader.BytesRead();
    if (progress && !progress(reported, status.size)) throw ValidatorParallel::Stopped();
  };
  while (reader.Next(piece)) {
    if (piece.size() > list.text.size() - compared ||
        list.text.compare(compared, piece.size(), piece) != 0) {
      return false;
    }
    compared += piece.size();
    if (reader.BytesRead() - reported >= kProgressBytes) report();
  }
  if (reader.Failed()) return false;
  report();
  return compared == list.text.size() && reader.LineBreak() == listLineBreak;
}
