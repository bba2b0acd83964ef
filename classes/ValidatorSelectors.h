#pragma once
// The selectors that filter records into the views of a list: predicates over
// one record. Selectors hold no shared state; a constant selector may be used
// from any thread.

#include <set>
#include <utility>

#include "ValidatorPhoneNumber.h"

class ValidatorPhoneNumberSelector {
 public:
  virtual ~ValidatorPhoneNumberSelector() = default;
  virtual bool operator()(const ValidatorPhoneNumber& record) const = 0;
};

// The bad numbers: INVALID and errors other than DUPLICATE.
class ValidatorPhoneNumberBadAddressSelector final : public ValidatorPhoneNumberSelector {
 public:
  bool operator()(const ValidatorPhoneNumber& record) const override { return record.IsBad(); }
};

// The duplicates: status DUPLICATE.
class ValidatorPhoneNumberDuplicateSelector final : public ValidatorPhoneNumberSelector {
 public:
  bool operator()(const ValidatorPhoneNumber& record) const override {
    return record.IsDuplicate();
  }
};

// Every record when categories is empty; otherwise the records whose status
// falls in one of the categories.
class ValidatorPhoneNumberStatusSelector final : public ValidatorPhoneNumberSelector {
 public:
  ValidatorPhoneNumberStatusSelector() = default;
  explicit ValidatorPhoneNumberStatusSelector(std::set<ValidatorStatusCategory> categories)
      : categories(std::move(categories)) {}

  bool operator()(const ValidatorPhoneNumber& record) const override {
    return categories.empty() ||
           categories.contains(ValidatorPhoneNumber::StatusCategory(record.status));
  }

  std::set<ValidatorStatusCategory> categories;
};
