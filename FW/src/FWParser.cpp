/*
 * The reader keeps a copy of the text with a LF appended, so every line, the last included, ends
 * in LF. PeekLine and ConsumeLine walk it one line at a time.
 */
#include "FWParser.h"

FWParser::FWParser(std::string version) : version(std::move(version)) {}

FWParser::~FWParser() = default;

void FWParser::StartReading(std::string_view text) {
  buffer.assign(text);
  // An empty text reads as one empty line. A text ending in LF yields a final empty line, e.g.
  // "a\n" gives "a" then "".
  buffer += '\n';
  length = buffer.size();
  position = 0;
}

std::string_view FWParser::PeekLine() const {
  if (AtEnd()) return {};
  const size_t end = buffer.find('\n', position);  // the appended LF ends the last line
  return std::string_view(buffer).substr(position, end - position);
}

void FWParser::ConsumeLine() {
  if (AtEnd()) return;
  position = buffer.find('\n', position) + 1;
}
