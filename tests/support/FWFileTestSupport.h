#pragma once
// Test helpers for code that works with files: a temporary folder that is
// removed afterwards, plain byte I/O that bypasses FWFile, and scoped changes
// of environment variables and of the current folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace FWFileTestSupport {

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tarnwick-test-XXXXXX";
    const char* created = mkdtemp(pattern);
    if (created == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path = created != nullptr ? created : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, or a name inside it.
  const std::string& Path() const { return path; }
  std::string operator/(const std::string& name) const { return path + "/" + name; }

 private:
  std::string path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name(std::move(name)) {
    if (const char* old = getenv(this->name.c_str())) saved = old;
    Apply(value);
  }
  ~ScopedEnvironment() { Apply(saved); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
    tzset();
  }

  std::string name;
  std::optional<std::string> saved;
};

// Restores the current folder at the end of the scope.
class ScopedCurrentFolder {
 public:
  ScopedCurrentFolder() : saved(std::filesystem::current_path()) {}
  ~ScopedCurrentFolder() { std::filesystem::current_path(saved); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path saved;
};

}  // namespace FWFileTestSupport
