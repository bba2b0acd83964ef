/*
 * Keeps one phone-list line as a compact record: Init stores the truncated number, the normalised
 * country code and the locale one after the other, then hashes the stored texts with the mode into
 * the SHA-1 key that the list reader compares to find duplicates. The texts live inside the record
 * when they fit and in an owned heap block otherwise, so the copy and move members either
 * duplicate that block or hand it over, and never share it. Status codes map to a name and a
 * category through one switch that the static status helpers consult.
 */
#include "ValidatorPhoneNumber.h"

#include <openssl/evp.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "FWException.h"
#include "FWStringUtils.h"
#include "ValidatorCountries.h"

namespace {

struct StatusEntry {
  std::string_view name;
  ValidatorStatusCategory category;
};

// The entry of a status code; an empty name and no category for unknown codes.
StatusEntry FindStatus(int32_t status) {
  using enum ValidatorStatusCategory;
  // Codes not listed, including 0 before Init, give an empty name and the category None, so
  // IsBadStatus and NeedsOnlineValidation are false for them.
  switch (status) {
    case 100:
      return {"UNKNOWN", NeedsValidation};
    case 101:
      return {"VALID_UNKNOWN_HLR", NeedsValidation};
    case 102:
      return {"VALID_UNKNOWN_DIR", NeedsValidation};
    case 103:
      return {"VALID_UNKNOWN_HLR_FALLBACK", NeedsValidation};
    case 104:
      return {"VALID_UNKNOWN_NANPA", NeedsValidation};
    case 114:
      return {"DELAYED", NeedsValidation};
    case 118:
      return {"RATE_LIMIT_EXCEEDED", NeedsValidation};
    case 119:
      return {"API_KEY_INVALID_OR_DEPLETED", NeedsValidation};
    case 200:
      return {"VALID_CONFIRMED", Valid};
    case 207:
      return {"VALID_UNCONFIRMED", Valid};
    case 311:
      return {"INTERNAL_ERROR", DuplicateOrError};
    case 316:
      return {"DUPLICATE", DuplicateOrError};
    case 400:
      return {"INVALID", Invalid};
    default:
      return {"", None};
  }
}

// SHA-1 through one fetched algorithm and one reusable context per thread:
// fetching and allocating per record would dominate the reading of big lists.
class Sha1Digest {
 public:
  // The fetch and the allocation happen once per thread; a failure of either stops the program
  // through FW_CHECK instead of hashing with a null handle.
  Sha1Digest() : algorithm(EVP_MD_fetch(nullptr, "SHA1", nullptr)), context(EVP_MD_CTX_new()) {
    FW_CHECK(algorithm != nullptr && context != nullptr);
  }
  ~Sha1Digest() {
    EVP_MD_CTX_free(context);
    EVP_MD_free(algorithm);
  }
  Sha1Digest(const Sha1Digest&) = delete;
  Sha1Digest& operator=(const Sha1Digest&) = delete;

  // The digest of the pieces joined into one byte string.
  void Compute(std::initializer_list<std::string_view> pieces, ValidatorPhoneNumber::Key& key) {
    // The buffer is reused, so its capacity grows to the longest message seen and is not allocated
    // again per record.
    message.clear();
    for (std::string_view piece : pieces) message.append(piece);
    unsigned int length = 0;
    // Any failing step, or a digest that is not exactly the 20 bytes of Key, fails the check.
    FW_CHECK(EVP_DigestInit_ex2(context, algorithm, nullptr) == 1 &&
             EVP_DigestUpdate(context, message.data(), message.size()) == 1 &&
             EVP_DigestFinal_ex(context, key.data(), &length) == 1 && length == key.size());
  }

 private:
  EVP_MD* algorithm;    // owned
  EVP_MD_CTX* context;  // owned
  std::string message;
};

Sha1Digest& ThreadDigest() {
  // Each thread builds its own on its first call and destroys it when the thread ends, so
  // concurrent Init calls never share a context.
  thread_local Sha1Digest digest;
  return digest;
}

}  // namespace

// Copies the texts into a block of its own through StoreTexts, because a copied heap address would
// be freed by both records.
ValidatorPhoneNumber::ValidatorPhoneNumber(const ValidatorPhoneNumber& other)
    : key(other.key), status(other.status), express(other.express) {
  StoreTexts(other.Number(), other.CountryCode(), other.Locale());
}

ValidatorPhoneNumber& ValidatorPhoneNumber::operator=(const ValidatorPhoneNumber& other) {
  if (this != &other) {
    key = other.key;
    status = other.status;
    express = other.express;
    StoreTexts(other.Number(), other.CountryCode(), other.Locale());
  }
  return *this;
}

// The members start from their defaults, so inlineSize is 0 and the move assignment's FreeTexts
// has nothing to free.
ValidatorPhoneNumber::ValidatorPhoneNumber(ValidatorPhoneNumber&& other) noexcept {
  *this = std::move(other);
}

ValidatorPhoneNumber& ValidatorPhoneNumber::operator=(ValidatorPhoneNumber&& other) noexcept {
  if (this != &other) {
    FreeTexts();
    key = other.key;
    status = other.status;
    express = other.express;
    // The bytes are copied as they are, so a heap address moves to this record along with its
    // ownership; zeroing other's inlineSize stops other's destructor from freeing that block.
    storage = other.storage;
    numberSize = std::exchange(other.numberSize, 0);
    localeSize = std::exchange(other.localeSize, 0);
    inlineSize = std::exchange(other.inlineSize, 0);
  }
  return *this;
}

void ValidatorPhoneNumber::FreeTexts() {
  // Storage holds a heap address only when inlineSize is kOnHeap; otherwise it holds text bytes
  // and nothing is freed.
  if (inlineSize == kOnHeap) delete[] Heap().data;
  inlineSize = 0;
}

void ValidatorPhoneNumber::StoreTexts(std::string_view number, std::string_view countryCode,
                                      std::string_view locale) {
  // The texts may come from this record itself, so they are joined before the
  // old ones are freed.
  const size_t size = number.size() + countryCode.size() + locale.size();
  // Example: number "+4930123456" (11 bytes), "DE" and "de-DE" total 18 bytes, which fit the 28
  // inline bytes; a 100-byte number always goes to the heap.
  std::array<char, kInlineBytes> joined;
  char* target = joined.data();
  HeapTexts heap{nullptr, static_cast<uint32_t>(size)};
  if (size > kInlineBytes) {
    heap.data = new char[size];
    target = heap.data;
  }
  for (std::string_view text : {number, countryCode, locale}) {
    FWStringUtils::CopyShort(target, text);
    target += text.size();
  }
  // Freed only after the copy, since number, countryCode and locale may point into this record's
  // own old block.
  FreeTexts();
  if (heap.data != nullptr) {
    std::memcpy(storage.data(), &heap, sizeof heap);
    inlineSize = kOnHeap;
  } else {
    storage = joined;
    // Fits a uint8_t because this branch is reached only for at most 28 bytes.
    inlineSize = static_cast<uint8_t>(size);
  }
  numberSize = static_cast<uint8_t>(number.size());
  localeSize = static_cast<uint8_t>(locale.size());
}

void ValidatorPhoneNumber::Init(std::string_view mode, std::string_view numberText,
                                std::string_view countryText, std::string_view localeText) {
  std::string normalized = NormalizeCountryCode(countryText);
  // An empty result means the text was not recognised, and the raw text is then stored as the
  // country code.
  InitNormalized(mode, numberText, normalized.empty() ? countryText : normalized, localeText);
}

void ValidatorPhoneNumber::InitNormalized(std::string_view mode, std::string_view numberText,
                                          std::string_view countryCode,
                                          std::string_view localeText) {
  InitTexts(mode, numberText, countryCode, localeText);
  // Hashes the stored texts, so they are already truncated and normalised, and two lines that
  // differ only beyond kMaxNumberBytes get the same key; express was set by InitTexts just before.
  ThreadDigest().Compute({express ? "x," : "e,", Number(), ",", CountryCode(), ",", Locale()}, key);
}

void ValidatorPhoneNumber::InitTexts(std::string_view mode, std::string_view numberText,
                                     std::string_view countryCode, std::string_view localeText) {
  status = kStatusUnknown;
  key = {};
  // Truncating allocates only for the rare texts that are too long.
  std::string longNumber;
  if (numberText.size() > kMaxNumberBytes) {
    longNumber = FWStringUtils::Truncate(numberText, kMaxNumberBytes);
    numberText = longNumber;
  }
  std::string longLocale;
  if (localeText.size() > kMaxLocaleBytes) {
    longLocale = FWStringUtils::Truncate(localeText, kMaxLocaleBytes);
    localeText = longLocale;
  }
  StoreTexts(numberText, countryCode, localeText);
  express = IsExpressMode(mode);
}

bool ValidatorPhoneNumber::IsExpressMode(std::string_view mode) {
  return FWStringUtils::EqualsIgnoreCase(mode, "x") ||
         FWStringUtils::EqualsIgnoreCase(mode, "express");
}

bool ValidatorPhoneNumber::IsBadStatus(int32_t status) {
  ValidatorStatusCategory category = StatusCategory(status);
  // 311 counts as bad but 316 does not, although both are DuplicateOrError; 400 is bad, and
  // unknown codes are not.
  return category == ValidatorStatusCategory::Invalid ||
         (category == ValidatorStatusCategory::DuplicateOrError && status != kStatusDuplicate);
}

bool ValidatorPhoneNumber::SameEntry(const ValidatorPhoneNumber& other) const {
  // The sizes matter as well as the joined bytes: number "12" with country "3" and number "1" with
  // country "23" both join to "123".
  return key == other.key && express == other.express && numberSize == other.numberSize &&
         localeSize == other.localeSize && Texts() == other.Texts();
}

std::string_view ValidatorPhoneNumber::StatusName(int32_t status) {
  return FindStatus(status).name;
}

ValidatorStatusCategory ValidatorPhoneNumber::StatusCategory(int32_t status) {
  return FindStatus(status).category;
}
