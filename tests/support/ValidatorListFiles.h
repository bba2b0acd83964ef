#pragma once
// Test helpers for the list processing: list files in a temporary folder and
// the encodings a list file may arrive in.

#include <string>
#include <string_view>
#include <vector>

#include "FWFileTestSupport.h"
#include "ValidatorListLayout.h"

namespace ValidatorListFiles {

// A temporary folder holding list files.
class Folder {
 public:
  // Writes the bytes to a file of that name in the folder; answers its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = folder / name;
    FWFileTestSupport::WriteBytes(path, bytes);
    return path;
  }
  std::string Path(const std::string& name) const { return folder / name; }

 private:
  FWFileTestSupport::TempFolder folder;
};

// The text as UTF-16 code units in either byte order, with or without BOM.
inline std::string Utf16(std::u16string_view text, bool littleEndian, bool bom) {
  std::string out;
  auto put = [&](char16_t unit) {
    char low = static_cast<char>(unit & 0xFF);
    char high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
  };
  if (bom) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return out;
}

// The text as UTF-32 code units in either byte order, with or without BOM.
inline std::string Utf32(std::u32string_view text, bool littleEndian, bool bom) {
  std::string out;
  auto put = [&](char32_t unit) {
    for (int i = 0; i < 4; ++i) {
      int shift = littleEndian ? 8 * i : 8 * (3 - i);
      out += static_cast<char>((unit >> shift) & 0xFF);
    }
  };
  if (bom) put(0xFEFF);
  for (char32_t unit : text) put(unit);
  return out;
}

// The records of a list file, read as loading a list reads them.
inline std::vector<ValidatorPhoneNumber> ReadRecords(const std::string& path) {
  ValidatorListLayout layout;
  std::vector<ValidatorPhoneNumber> records;
  layout.Analyze(path);
  layout.ReadNumbers(path, records);
  return records;
}

}  // namespace ValidatorListFiles
