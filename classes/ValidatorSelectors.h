#pragma once
// The selectors that filter records into the views of a list: predicates over
// one record's status. Selectors hold no shared state; a constant selector may
// be used from any thread.

#include <set>
#include <utility>

#include "ValidatorPhoneNumber.h"

class ValidatorPhoneNumberSelector {
 public:
  virtual ~ValidatorPhoneNumberSelector() = default;
  bool operator()(const ValidatorPhoneNumber& record) const { return Picks(record.status); }
  virtual bool Picks(int32_t status) const = 0;
};

// The bad numbers: INVALID and errors other than DUPLICATE.
class ValidatorPhoneNumberBadAddressSelector final : public ValidatorPhoneNumberSelector {
 public:
  bool Picks(int32_t status) const override { return ValidatorPhoneNumber::IsBadStatus(status); }
};

// The duplicates: status DUPLICATE.
class ValidatorPhoneNumberDuplicateSelector final : public ValidatorPhoneNumberSelector {
 public:
  bool Picks(int32_t status) const override {
    return status == ValidatorPhoneNumber::kStatusDuplicate;
  }
};

// Every record when categories is empty; otherwise the records whose status
// falls in one of the categories.
class ValidatorPhoneNumberStatusSelector final : public ValidatorPhoneNumberSelector {
 public:
  ValidatorPhoneNumberStatusSelector() = default;
  explicit ValidatorPhoneNumberStatusSelector(std::set<ValidatorStatusCategory> categories)
      : categories(std::move(categories)) {}

  bool Picks(int32_t status) const override {
    return categories.empty() ||
           categories.contains(ValidatorPhoneNumber::StatusCategory(status));
  }

  std::set<ValidatorStatusCategory> categories;
};
