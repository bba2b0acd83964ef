#pragma once
// Files of the fuzz targets: one temporary folder per process, and whole
// files written as the input gives them.
#include <stdlib.h>

#include <fstream>
#include <string>
#include <string_view>

namespace fuzzfiles {

// The process's temporary folder, made on first use.
inline const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tarnwick-fuzz-XXXXXX";
    const char* created = mkdtemp(pattern);
    return std::string(created != nullptr ? created : "/tmp");
  }();
  return folder;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzfiles
