// ValidatorListLayout: reading a list file in pieces of whole lines, for the
// work that needs no more than one pass over the records, such as counting
// them: the list is never held whole, and the duplicate test keeps a compact
// key per distinct entry.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FWException.h"
#include "FWFile.h"
#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

namespace {

// The bytes read at a time. A piece holds the whole lines among them, so
// its size is about that; a line longer than this makes a piece of its own.
constexpr uint32_t kPieceBytes = uint32_t{1} << 19;

// Cuts a list file into pieces of whole lines, decoded as a list text is
// (the byte-order mark dropped, the line breaks normalised when the list's
// are not LF): a line ends at an LF outside double quotes, so each piece
// starts outside quotes. A piece ends after a line that is not empty: the
// empty lines at a piece's end would read as the end of the list.
class PieceReader {
 public:
  PieceReader(const std::string& path, bool hasBom)
      : file(path, ModeRead, true), skip(hasBom ? 3 : 0) {}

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
        piece.assign(buffer);
        buffer.clear();
        return true;
      }
      Normalize();
      const size_t cut = LastCut();
      if (cut == 0) continue;
      piece.assign(buffer, 0, cut);
      buffer.erase(0, cut);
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
    buffer.reserve(raw + kPieceBytes);
    if (!file.Read(buffer, kPieceBytes, FWStream::kAll)) {
      failed = true;
      return;
    }
    const size_t got = buffer.size() - raw;
    bytesRead += got;
    ended = got < kPieceBytes;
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
    size_t quotes = static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '"'));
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
// their SHA-1 keys, in partitions of their own by other bits of the key, so
// that each grows alone (a big list never needs room for two whole sets at
// once) and the partitions can be tested on several threads.
class EntryKeys {
 public:
  static constexpr size_t kPartitions = 64;

  static size_t PartitionOf(const ValidatorPhoneNumber::Key& key) {
    return key[12] & (kPartitions - 1);
  }

  // Room for about `entries` keys without growing, for a list whose size
  // tells that many.
  void Reserve(size_t entries) {
    for (Partition& part : partitions) {
      const size_t room = entries / kPartitions * 5 / 4;
      if (part.used == 0 && room > part.slots.size()) part.slots.assign(room, Slot{});
    }
  }

  // Fetches the slot of a key soon to be added into the cache.
  void Prefetch(size_t partition, const ValidatorPhoneNumber::Key& key) const {
    const Partition& part = partitions[partition];
    if (!part.slots.empty()) __builtin_prefetch(&part.slots[Home(part, SlotOf(key))]);
  }

  // Adds the key of partition PartitionOf(key); false when it is there.
  bool Insert(size_t partition, const ValidatorPhoneNumber::Key& key) {
    Partition& part = partitions[partition];
    const Slot wanted = SlotOf(key);
    if ((part.used + 1) * 5 > part.slots.size() * 4) Grow(part);
    const size_t index = Find(part, wanted);
    if (!IsFree(part.slots[index])) return false;
    part.slots[index] = wanted;
    ++part.used;
    return true;
  }

 private:
  using Slot = std::array<uint32_t, 3>;
  struct alignas(64) Partition {
    std::vector<Slot> slots;
    size_t used = 0;
  };

  static Slot SlotOf(const ValidatorPhoneNumber::Key& key) {
    Slot slot{};
    std::memcpy(slot.data(), key.data(), sizeof slot);
    if (IsFree(slot)) slot[0] = 1;  // all zero marks a free slot
    return slot;
  }
  // The key's place scaled to the room: the room grows by half at a time,
  // so that a set stays close to its entries' size.
  static size_t Home(const Partition& part, const Slot& slot) {
    return static_cast<size_t>((uint64_t{slot[0]} * part.slots.size()) >> 32);
  }
  static bool IsFree(const Slot& slot) { return (slot[0] | slot[1] | slot[2]) == 0; }
  static bool Same(const Slot& a, const Slot& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  }
  // The slot that holds wanted, or the free one where it goes.
  static size_t Find(const Partition& part, const Slot& wanted) {
    size_t index = Home(part, wanted);
    while (!IsFree(part.slots[index]) && !Same(part.slots[index], wanted)) {
      index = index + 1 < part.slots.size() ? index + 1 : 0;
    }
    return index;
  }
  static void Grow(Partition& part) {
    Partition grown;
    grown.slots.assign(std::max<size_t>(1024, part.slots.size() + part.slots.size() / 2), Slot{});
    for (const Slot& slot : part.slots) {
      if (!IsFree(slot)) grown.slots[Find(grown, slot)] = slot;
    }
    grown.used = part.used;
    part = std::move(grown);
  }

  std::array<Partition, kPartitions> partitions;
};

}  // namespace

ValidatorListLayout::ScanResult ValidatorListLayout::ScanFile(FWNotification& error,
                                                              const std::string& path,
                                                              const PieceVisit& visit) {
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
  const FWStringUtils::TextEncoding pieceEncoding{1, false, false};

  // The list is read once. Its separator is the first that splits its first
  // line into two fields or more, which every later line is checked to
  // split into as many: a list whose lines split otherwise must be read
  // whole. The rest of the layout comes from the first line, or from all
  // lines as they go by. A few pieces are read at a time, and each worked
  // on by a thread of its own; then their repeats are marked, partition by
  // partition on several threads.
  PieceReader reader(path, hasBom);
  struct Piece {
    std::string text;
    ValidatorListText list;
    Records records;
    size_t firstData = 0;
    bool splitsAlike = true;
    bool hasNul = false;
    bool ascii = true;
    uint64_t units = 0;
  };
  const size_t threadCount = ValidatorParallel::Workers(SIZE_MAX, threads);
  std::vector<Piece> batch(threadCount);
  std::optional<ValidatorListLayout> pieceLayout;  // on one thread
  bool valid = true;
  bool ascii = true;
  uint64_t units = 0;
  uint64_t lines = 0;
  size_t expected = 0;
  const size_t most = std::min(mostRecords, kMostRecords);
  EntryKeys entries;
  std::vector<uint8_t> partitionOf;
  std::vector<std::pair<uint32_t, uint32_t>> keyed;  // piece and record, in list order
  std::vector<std::vector<uint32_t>> repeats(threadCount);
  std::vector<std::vector<uint32_t>> ofWorker(threadCount);
  bool firstBatch = true;
  for (;;) {
    size_t count = 0;
    while (count < batch.size() && reader.Next(batch[count].text)) ++count;
    if (count == 0) break;
    if (!pieceLayout.has_value()) {
      const std::string& text = batch[0].text;
      // A list of nothing but line breaks has no line to tell its layout.
      if (text.find_first_not_of('\n') == std::string::npos) return ScanResult::NotScannable;
      const std::string firstLine =
          text.substr(0, ValidatorText::LineEnd(text, 0, ValidatorText::HasQuote(text)));
      separator = 0;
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
      batch[0].firstData = header ? 1 : 0;
      pieceLayout = *this;
      pieceLayout->threads = 1;
    }
    ValidatorParallel::For(count, count, [&](size_t index, size_t) {
      Piece& piece = batch[index];
      piece.hasNul = piece.text.find('\0') != std::string::npos;
      if (piece.hasNul) return;
      piece.list = ValidatorListText::OfText(std::move(piece.text), pieceEncoding);
      piece.splitsAlike =
          separator == 0 ||
          pieceLayout->LinesSplitInto(piece.list, piece.list.LineCount(), separator, expected);
      if (!piece.splitsAlike) return;
      piece.units = piece.list.CharCount();
      piece.ascii = FWStringUtils::IsAscii(piece.list.text);
      pieceLayout->ReadRecordsFrom(piece.list, piece.firstData, piece.records);
    });
    keyed.clear();
    for (size_t index = 0; index < count; ++index) {
      const Piece& piece = batch[index];
      if (piece.hasNul || !piece.splitsAlike) return ScanResult::NotScannable;
      lines += piece.list.LineCount();
      if (lines - (header ? 1 : 0) > most) {
        FW_THROW(FWESizeExceeded,
                 FWStringUtils::Format("%zu data lines, more than the %zu a list may have",
                                       static_cast<size_t>(lines - (header ? 1 : 0)), most));
      }
      valid = valid && (piece.units > 0 || piece.list.text.empty());
      units += piece.units;
      ascii = ascii && piece.ascii;
      for (size_t i = 0; i < piece.records.size(); ++i) {
        keyed.emplace_back(static_cast<uint32_t>(index), static_cast<uint32_t>(i));
      }
    }
    // The first pieces tell about how many lines the list has: the sets
    // get room for as many entries at once, up to a bound, instead of
    // growing to it step by step.
    if (firstBatch) {
      uint64_t bytes = 0;
      for (size_t index = 0; index < count; ++index) bytes += batch[index].list.text.size();
      if (bytes > 0) {
        entries.Reserve(static_cast<size_t>(
            std::min<uint64_t>(kMostReserved, keyed.size() * status.size / bytes)));
      }
      firstBatch = false;
    }
    partitionOf.resize(keyed.size());
    for (size_t n = 0; n < keyed.size(); ++n) {
      partitionOf[n] = static_cast<uint8_t>(
          EntryKeys::PartitionOf(batch[keyed[n].first].records[keyed[n].second].key));
    }
    const auto keyOf = [&](size_t n) -> const ValidatorPhoneNumber::Key& {
      return batch[keyed[n].first].records[keyed[n].second].key;
    };
    // Each thread tests a range of partitions and keeps the repeats it
    // finds apart, so that no two write to the same memory.
    ValidatorParallel::For(threadCount, threadCount, [&](size_t worker, size_t) {
      std::vector<uint32_t>& found = repeats[worker];
      found.clear();
      const size_t begin = worker * EntryKeys::kPartitions / threadCount;
      const size_t end = (worker + 1) * EntryKeys::kPartitions / threadCount;
      std::vector<uint32_t>& mine = ofWorker[worker];
      mine.clear();
      for (size_t n = 0; n < keyed.size(); ++n) {
        if (partitionOf[n] >= begin && partitionOf[n] < end) {
          mine.push_back(static_cast<uint32_t>(n));
        }
      }
      // The sets are far bigger than the caches: each key's slot is fetched
      // a few keys ahead of its test.
      constexpr size_t kAhead = 8;
      for (size_t m = 0; m < mine.size(); ++m) {
        if (m + kAhead < mine.size()) {
          entries.Prefetch(partitionOf[mine[m + kAhead]], keyOf(mine[m + kAhead]));
        }
        if (!entries.Insert(partitionOf[mine[m]], keyOf(mine[m]))) found.push_back(mine[m]);
      }
    });
    for (const std::vector<uint32_t>& found : repeats) {
      for (uint32_t n : found) {
        batch[keyed[n].first].records[keyed[n].second].status =
            ValidatorPhoneNumber::kStatusDuplicate;
      }
    }
    for (size_t index = 0; index < count; ++index) {
      Piece& piece = batch[index];
      visit(piece.list, piece.firstData, piece.records);
      piece.text = std::move(piece.list.text);  // its memory serves the next piece
      piece.firstData = 0;
    }
  }
  if (reader.Failed()) {
    error = reader.Error();
    return ScanResult::Unreadable;
  }
  if (reader.BytesRead() != status.size) return ScanResult::NotScannable;

  byteCount = status.size;
  charCount = valid ? units : 0;
  lineCount = static_cast<int64_t>(lines);
  lineBreak = reader.LineBreak();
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
  PieceReader reader(path, hasBom);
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
