// ValidatorListText and ValidatorLineCursor: the decoded text of a list file,
// its lines found on all cores, and going through them in order.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorText.h"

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

ValidatorListText ValidatorListText::OfText(std::string text,
                                            const FWStringUtils::TextEncoding& encoding) {
  ValidatorListText list;
  list.byteCount = text.size();
  list.encoding = encoding;
  list.text = std::move(text);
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
  if (!quotes) {
    // Eight bytes at a time: lines are short, and a search for each line
    // break costs more than looking at every byte.
    const std::string_view upToEnd = text.substr(0, end);
    for (size_t offset = begin; offset < end; offset += sizeof(uint64_t)) {
      for (uint64_t lineBreaks =
               FWStringUtils::MarkBytes(FWStringUtils::WordAt(upToEnd, offset), '\n');
           lineBreaks != 0; lineBreaks &= lineBreaks - 1) {
        found(offset + FWStringUtils::FirstMarkedByte(lineBreaks));
      }
    }
    return;
  }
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
  if (pieces == 1) {
    // A text of one piece, such as a piece of a list read in pieces, is
    // searched once: its lines are counted as the blocks' starts are noted.
    blockStarts.assign(1, 0);
    bool odd = false;
    ForEachLineBreak(text, 0, text.size(), quotes, odd, [&](size_t lf) {
      if (++breaksBefore[1] % kLinesPerBlock == 0) blockStarts.push_back(lf + 1);
    });
  } else {
    ValidatorParallel::For(pieces, workers, [&](size_t piece, size_t) {
      bool odd = oddBefore[piece] != 0;
      size_t breaks = 0;
      ForEachLineBreak(text, pieceBegin(piece), pieceEnd(piece), quotes, odd,
                       [&breaks](size_t) { ++breaks; });
      breaksBefore[piece + 1] = breaks;
    });
    for (size_t piece = 0; piece < pieces; ++piece) breaksBefore[piece + 1] += breaksBefore[piece];
  }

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
  const size_t blocks = (lineCount + kLinesPerBlock - 1) / kLinesPerBlock;
  if (pieces == 1) {
    blockStarts.resize(blocks);
    return;
  }
  blockStarts.assign(blocks, 0);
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

void ValidatorListText::IndexLines() {
  lineOffsets.resize(lineCount);
  ValidatorParallel::For(
      blockStarts.size(), ValidatorParallel::Workers(blockStarts.size(), 0),
      [this](size_t block, size_t) {
        const size_t blockStart = blockStarts[block];
        const size_t blockEnd =
            block + 1 < blockStarts.size() ? blockStarts[block + 1] : text.size();
        const size_t end = std::min<size_t>(lineCount, (block + 1) * kLinesPerBlock);
        size_t line = block * kLinesPerBlock;
        lineOffsets[line] = 0;
        // A block starts outside quotes.
        bool odd = false;
        ForEachLineBreak(text, blockStart, blockEnd, quotes, odd, [&](size_t lf) {
          if (++line >= end) return;
          const size_t offset = lf + 1 - blockStart;
          lineOffsets[line] = offset < kFar ? static_cast<uint32_t>(offset) : kFar;
        });
      });
}

std::string_view ValidatorListText::IndexedLine(size_t i) const {
  const std::optional<size_t> start = IndexedStart(i);
  if (!start.has_value()) return Line(i);
  // A line ends where the next one starts, after the line break.
  const std::optional<size_t> next = IndexedStart(i + 1);
  const size_t end = next.has_value() ? *next - 1 : ValidatorText::LineEnd(text, *start, quotes);
  return std::string_view(text).substr(*start, end - *start);
}

std::optional<size_t> ValidatorListText::IndexedStart(size_t i) const {
  if (i >= lineOffsets.size() || lineOffsets[i] == kFar) return std::nullopt;
  return blockStarts[i / kLinesPerBlock] + lineOffsets[i];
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

void ValidatorLineCursor::NextFields(char separator, std::vector<std::string_view>& fields) {
  ValidatorText::SplitUnquotedLine(list.text, position, separator, fields);
  ++line;
}

void ValidatorLineCursor::SkipTo(size_t target) {
  const size_t block = target / ValidatorListText::kLinesPerBlock;
  if (block < list.blockStarts.size() && block * ValidatorListText::kLinesPerBlock > line) {
    line = block * ValidatorListText::kLinesPerBlock;
    position = list.blockStarts[block];
  }
  while (line < target) Next();
}
