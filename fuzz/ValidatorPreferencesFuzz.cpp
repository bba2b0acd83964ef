// Fuzz target for the preferences file, which the user may edit by hand:
// arbitrary bytes as the INI file are loaded into the preferences class
// through a list cursor and a parsed context, as the program does at start-up.
// A file that loads is saved, loaded and saved again; the two saved files must
// be the same, since saving writes what loading reads back unchanged.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FWException.h"
#include "FuzzFiles.h"
#include "ValidatorPreferences.h"
#include "ValidatorReflection.h"

namespace {

using fuzzfiles::Folder;
using fuzzfiles::WriteFile;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads the file and saves it again; false when loading fails.
bool LoadAndSave(const std::string& path) {
  try {
    Preferences preferences(path);
    preferences.Save();
    return true;
  } catch (const FWException&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterPreferencesClass();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/Tarnwick.ini";
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!LoadAndSave(path)) return 0;
  const std::string saved = ReadFile(path);
  if (!LoadAndSave(path)) __builtin_trap();
  if (ReadFile(path) != saved) __builtin_trap();
  return 0;
}
