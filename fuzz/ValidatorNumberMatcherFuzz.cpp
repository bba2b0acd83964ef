// Fuzz target for the offline check's matcher: arbitrary bytes as a number,
// with a default region chosen by the first byte (a region the library
// knows, or a text that is none), are read by the matcher and by the
// phone-number library; when the matcher answers, the answers must be the
// same. The first difference stops the run. At the end it prints how many
// numbers the matcher answered and so were compared with the library.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "NumberMatcherDifferential.h"

namespace {

const std::vector<std::string>& DefaultRegions() {
  static const std::vector<std::string> regions = [] {
    std::vector<std::string> all;
    for (const std::string& territory : NumberMatcherDifferential::Territories()) {
      if (territory.front() != '+') all.push_back(territory);
    }
    for (const char* none : {"", "ZZ", "001", "de", "Atlantis"}) all.push_back(none);
    return all;
  }();
  return regions;
}

size_t compared = 0;

void ReportCompared() { std::printf("stat::numbers_compared_with_the_library: %zu\n", compared); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(ReportCompared);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string>& regions = DefaultRegions();
  const std::string& region = regions[data[0] % regions.size()];
  const std::string_view number(reinterpret_cast<const char*>(data + 1), size - 1);
  bool handled = false;
  const std::string difference = NumberMatcherDifferential::Difference(number, region, &handled);
  compared += handled;
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    __builtin_trap();
  }
  return 0;
}
