// tarnwick-same-number-bench LIST: times the offline check of LIST's records
// with and without its last step, which finds the numbers written several
// ways, and prints that step's share of the check. The two are timed in
// turns, five times each, so that both best runs see the machine at the
// same speed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BestOfThree.h"
#include "ValidatorListLayout.h"
#include "ValidatorOfflineCheck.h"

namespace {

// The seconds one check of the records takes.
double TimeCheck(const std::vector<ValidatorPhoneNumber>& records,
                 ValidatorOfflineCheck::SameNumbers sameNumbers, size_t& found) {
  return Seconds([&] {
    const auto checked = ValidatorOfflineCheck::CheckRecords(records, {}, 0, sameNumbers);
    found = checked->sameNumbers.size();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnwick-same-number-bench LIST\n");
    return 2;
  }
  const std::string list = argv[1];
  ValidatorListLayout layout;
  layout.Analyze(list);
  // The first record of each entry, as a loaded list checks them.
  std::vector<ValidatorPhoneNumber> read;
  layout.ReadNumbers(list, read);
  std::vector<ValidatorPhoneNumber> records;
  for (ValidatorPhoneNumber& record : read) {
    if (!record.IsDuplicate()) records.push_back(std::move(record));
  }
  double without = 0;
  double with = 0;
  size_t found = 0;
  for (int run = 0; run < 5; ++run) {
    size_t none = 0;
    const double skipping =
        TimeCheck(records, ValidatorOfflineCheck::SameNumbers::Skip, none);
    const double finding =
        TimeCheck(records, ValidatorOfflineCheck::SameNumbers::Find, found);
    without = run == 0 ? skipping : std::min(without, skipping);
    with = run == 0 ? finding : std::min(with, finding);
  }
  std::printf(
      "offline check of %zu records: %.3f s without the same-number step, %.3f s with it: the "
      "step takes %.1f %% of the check (%zu records found in another spelling)\n",
      records.size(), without, with, 100 * (with - without) / with, found);
  return 0;
}
