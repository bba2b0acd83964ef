#include "ValidatorPhoneNumber.h"

#include <openssl/evp.h>

#include <memory>

#include "FWException.h"
#include "FWStringUtils.h"
#include "ValidatorCountries.h"

namespace {

struct StatusEntry {
  int32_t code;
  std::string_view name;
  ValidatorStatusCategory category;
};

constexpr StatusEntry kStatusTable[] = {
    {100, "UNKNOWN", ValidatorStatusCategory::NeedsValidation},
    {101, "VALID_UNKNOWN_HLR", ValidatorStatusCategory::NeedsValidation},
    {102, "VALID_UNKNOWN_DIR", ValidatorStatusCategory::NeedsValidation},
    {103, "VALID_UNKNOWN_HLR_FALLBACK", ValidatorStatusCategory::NeedsValidation},
    {104, "VALID_UNKNOWN_NANPA", ValidatorStatusCategory::NeedsValidation},
    {114, "DELAYED", ValidatorStatusCategory::NeedsValidation},
    {118, "RATE_LIMIT_EXCEEDED", ValidatorStatusCategory::NeedsValidation},
    {119, "API_KEY_INVALID_OR_DEPLETED", ValidatorStatusCategory::NeedsValidation},
    {200, "VALID_CONFIRMED", ValidatorStatusCategory::Valid},
    {207, "VALID_UNCONFIRMED", ValidatorStatusCategory::Valid},
    {311, "INTERNAL_ERROR", ValidatorStatusCategory::DuplicateOrError},
    {316, "DUPLICATE", ValidatorStatusCategory::DuplicateOrError},
    {400, "INVALID", ValidatorStatusCategory::Invalid},
};

const StatusEntry* FindStatus(int32_t status) {
  for (const StatusEntry& entry : kStatusTable) {
    if (entry.code == status) return &entry;
  }
  return nullptr;
}

// SHA-1 through one fetched algorithm and one reusable context per thread:
// fetching and allocating per record would dominate the reading of big lists.
class Sha1Digest {
 public:
  Sha1Digest() : algorithm(EVP_MD_fetch(nullptr, "SHA1", nullptr)), context(EVP_MD_CTX_new()) {
    FW_CHECK(algorithm != nullptr && context != nullptr);
  }
  ~Sha1Digest() {
    EVP_MD_CTX_free(context);
    EVP_MD_free(algorithm);
  }
  Sha1Digest(const Sha1Digest&) = delete;
  Sha1Digest& operator=(const Sha1Digest&) = delete;

  void Begin() { FW_CHECK(EVP_DigestInit_ex2(context, algorithm, nullptr) == 1); }
  void Add(std::string_view bytes) {
    FW_CHECK(EVP_DigestUpdate(context, bytes.data(), bytes.size()) == 1);
  }
  void End(ValidatorPhoneNumber::Key& key) {
    unsigned int length = 0;
    FW_CHECK(EVP_DigestFinal_ex(context, key.data(), &length) == 1 && length == key.size());
  }

 private:
  EVP_MD* algorithm;       // owned
  EVP_MD_CTX* context;     // owned
};

Sha1Digest& ThreadDigest() {
  thread_local Sha1Digest digest;
  return digest;
}

// Assigns text cut to at most maximum bytes, reusing target's buffer when the
// text is short enough (the common case).
void AssignTruncated(std::string& target, std::string_view text, size_t maximum) {
  if (text.size() <= maximum) {
    target.assign(text);
  } else {
    target = FWStringUtils::Truncate(text, maximum);
  }
}

}  // namespace

void ValidatorPhoneNumber::Init(std::string_view mode, std::string_view numberText,
                                std::string_view countryText, std::string_view localeText) {
  status = kStatusUnknown;
  AssignTruncated(number, numberText, kMaxNumberBytes);
  std::string normalized = NormalizeCountryCode(countryText);
  if (normalized.empty()) {
    countryCode.assign(countryText);
  } else {
    countryCode = std::move(normalized);
  }
  AssignTruncated(locale, localeText, kMaxLocaleBytes);
  express = FWStringUtils::EqualsIgnoreCase(mode, "x") ||
            FWStringUtils::EqualsIgnoreCase(mode, "express");

  Sha1Digest& digest = ThreadDigest();
  digest.Begin();
  digest.Add(express ? "x," : "e,");
  digest.Add(number);
  digest.Add(",");
  digest.Add(countryCode);
  digest.Add(",");
  digest.Add(locale);
  digest.End(key);
}

bool ValidatorPhoneNumber::IsBad() const {
  ValidatorStatusCategory category = StatusCategory(status);
  return category == ValidatorStatusCategory::Invalid ||
         (category == ValidatorStatusCategory::DuplicateOrError && status != kStatusDuplicate);
}

bool ValidatorPhoneNumber::SameEntry(const ValidatorPhoneNumber& other) const {
  return key == other.key && number == other.number && countryCode == other.countryCode &&
         locale == other.locale && express == other.express;
}

std::string_view ValidatorPhoneNumber::StatusName(int32_t status) {
  const StatusEntry* entry = FindStatus(status);
  return entry != nullptr ? entry->name : std::string_view();
}

ValidatorStatusCategory ValidatorPhoneNumber::StatusCategory(int32_t status) {
  const StatusEntry* entry = FindStatus(status);
  return entry != nullptr ? entry->category : ValidatorStatusCategory::None;
}
