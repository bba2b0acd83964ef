// The long differential run of the offline check's matcher: numbers made
// from every region's example numbers (tests/support/NumberMatcherDifferential.h)
// are read by the matcher and by the phone-number library, on all cores,
// and must get the same answers; NUMBERS of them are compared, the
// numbers left to the library not counted. Prints how many it compared and the first
// differences; exits 1 when there is one.
//
// usage: tarnwick-matcher-differential [NUMBERS] (default 10,000,000)

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "NumberMatcherDifferential.h"
#include "ValidatorParallel.h"

namespace {

constexpr size_t kShownDifferences = 20;

}  // namespace

int main(int argc, char** argv) {
  const size_t total = argc > 1 ? std::stoull(argv[1]) : 10000000;
  const std::vector<std::string> territories = NumberMatcherDifferential::Territories();
  const size_t perTerritory = (total + territories.size() - 1) / territories.size();
  std::atomic<size_t> compared{0};
  std::atomic<size_t> handedOver{0};
  std::atomic<size_t> differing{0};
  std::mutex printing;
  ValidatorParallel::For(territories.size(), ValidatorParallel::Workers(territories.size(), 0),
                         [&](size_t territory, size_t) {
                           NumberMatcherDifferential::NumberCases cases(
                               territories[territory], static_cast<uint32_t>(territory + 1));
                           // Numbers left to the library are not counted as compared.
                           size_t handled = 0;
                           size_t left = 0;
                           while (handled < perTerritory) {
                             const NumberMatcherDifferential::NumberCase c = cases.Next();
                             bool matched = false;
                             const std::string difference = NumberMatcherDifferential::Difference(
                                 c.number, c.region, &matched);
                             (matched ? handled : left) += 1;
                             if (!difference.empty() && differing++ < kShownDifferences) {
                               std::lock_guard<std::mutex> held(printing);
                               std::printf("difference: %s\n", difference.c_str());
                             }
                           }
                           compared += handled;
                           handedOver += left;
                         });
  std::printf(
      "matcher against the library: %zu numbers compared from %zu regions and "
      "non-geographical calling codes (%zu more left to the library), %zu differences\n",
      compared.load(), territories.size(), handedOver.load(), differing.load());
  return differing == 0 ? 0 : 1;
}
