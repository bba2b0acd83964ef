#include "ValidatorOfflineResults.h"

#include <cstdlib>
#include <new>

#include "ValidatorOfflineCheck.h"
#include "ValidatorRepeatedResults.h"

ValidatorOfflineResults::ValidatorOfflineResults() = default;

// The results come zeroed from calloc, which takes a big block straight from
// the system, whose pages are zero until first written: the pages of
// records that repeat others are never touched.
ValidatorOfflineResults::ValidatorOfflineResults(size_t count)
    : count(count),
      own(static_cast<ValidatorOfflineResult*>(
          std::calloc(count, sizeof(ValidatorOfflineResult)))) {
  static_assert(static_cast<int>(ValidatorOfflineResult::State::NotChecked) == 0);
  if (count > 0 && own == nullptr) throw std::bad_alloc();
}

ValidatorOfflineResults::ValidatorOfflineResults(ValidatorOfflineResults&& other) noexcept =
    default;
ValidatorOfflineResults& ValidatorOfflineResults::operator=(
    ValidatorOfflineResults&& other) noexcept = default;
ValidatorOfflineResults::~ValidatorOfflineResults() = default;

void ValidatorOfflineResults::Free::operator()(ValidatorOfflineResult* results) const {
  std::free(results);
}

void ValidatorOfflineResults::SetRepeats(std::unique_ptr<const ValidatorRepeatedResults> repeated) {
  repeats = std::move(repeated);
}

ValidatorOfflineResult ValidatorOfflineResults::Of(const std::vector<ValidatorPhoneNumber>& records,
                                                   size_t index) const {
  if (index >= count || index >= records.size()) return {};
  if (own[index].IsChecked()) return own[index];
  // A repeat: the result of its entry, or, when the table is unsure, its own.
  const ValidatorPhoneNumber& record = records[index];
  if (repeats != nullptr) {
    if (const std::optional<ValidatorOfflineResult> repeated = repeats->Find(record)) {
      return *repeated;
    }
  }
  return ValidatorOfflineCheck::Check(record.Number(), record.CountryCode());
}
