#pragma once
// FWParser: the abstract converter between a list of reflective objects
// (FWObject.h) and a text, as a storage context (FWContext.h) uses it. It
// knows nothing about files. FWIniParser is the implementation in use.
//
// The parser holds the version it expects in a text and the one it found in
// the last text it read, a fixed-mode string converter (numbers are written
// and read with the classic conventions, whatever the user's locale) and the
// reader's position in the text being read.
//
// Thread rules: a parser is used by one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>

#include "FWObject.h"
#include "FWStringConverter.h"

class FWParser {
 public:
  explicit FWParser(std::string version);
  virtual ~FWParser();
  FWParser(const FWParser&) = delete;
  FWParser& operator=(const FWParser&) = delete;

  // The text of the objects, in list order.
  virtual std::string Write(const FWObjectList& objects) = 0;
  // Deletes the objects of the list, then appends the objects the text
  // describes. On failure the list keeps the objects completed before it.
  virtual void Read(FWObjectList& objects, std::string_view text) = 0;

  // The version a text must carry.
  const std::string& GetVersion() const { return version; }
  // The version the last text read carried.
  const std::string& GetFileVersion() const { return fileVersion; }

 protected:
  // Starts reading text, followed by a LF, from its beginning.
  void StartReading(std::string_view text);
  bool AtEnd() const { return position >= length; }
  // The line at the reading position without its LF; the position stays.
  std::string_view PeekLine() const;
  // Moves the reading position past the line PeekLine gives.
  void ConsumeLine();

  std::string fileVersion;
  const std::string version;
  const FWStringConverter converter{FWStringConverter::Mode::Fixed};

 private:
  std::string buffer;   // the text being read, with a LF appended
  size_t length = 0;    // of buffer
  size_t position = 0;  // start of the next line in buffer
};
