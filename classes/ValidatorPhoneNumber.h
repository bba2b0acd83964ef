#pragma once
// ValidatorPhoneNumber: one record per data line of a phone list: the number as
// written, its country code, its locale, a status code and the duplicate key.
// The status codes, their names and categories are the online validation
// service's vocabulary; locally only UNKNOWN and DUPLICATE are ever assigned.
//
// A plain value, held by value in the record list; no shared state except the
// country maps that Init reads (see ValidatorCountries.h). Init may run on one
// thread at a time per record; each thread keeps its own digest context.
// Records are copyable values of 56 bytes; the texts of a line, which mostly
// fit in 28 bytes, are kept in the record itself.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

enum class ValidatorStatusCategory : int {
  None = 0,
  NeedsValidation = 1,
  Invalid = 2,
  DuplicateOrError = 3,
  Valid = 4,
};

class alignas(8) ValidatorPhoneNumber {
 public:
  static constexpr int32_t kStatusUnknown = 100;
  static constexpr int32_t kStatusInternalError = 311;
  static constexpr int32_t kStatusDuplicate = 316;
  static constexpr int32_t kStatusInvalid = 400;
  static constexpr size_t kMaxNumberBytes = 100;
  static constexpr size_t kMaxLocaleBytes = 20;

  using Key = std::array<uint8_t, 20>;

  // The online validation also knows a line type, national and international
  // formats, a country name and a location for a number. Records do not store
  // them, which keeps a record of a million-line list small: the offline
  // check keeps a compact result per record beside the records, from which
  // the texts are built when a view is saved.

  ValidatorPhoneNumber() = default;
  ValidatorPhoneNumber(const ValidatorPhoneNumber& other);
  ValidatorPhoneNumber& operator=(const ValidatorPhoneNumber& other);
  // A moved-from record keeps its key and status and has empty texts.
  ValidatorPhoneNumber(ValidatorPhoneNumber&& other) noexcept;
  ValidatorPhoneNumber& operator=(ValidatorPhoneNumber&& other) noexcept;
  ~ValidatorPhoneNumber() { FreeTexts(); }

  Key key{};           // SHA-1 digest of mode, number, country code and locale
  int32_t status = 0;  // 0 until Init

 private:
  // Number, country code and locale are stored one after the other: in the
  // record itself while they fit, which they mostly do, else in a block on
  // the heap whose address and size take the place of the texts. The storage
  // lies at offset 24, so that a heap address in it is 8-aligned, where leak
  // checkers look for pointers.
  static constexpr size_t kInlineBytes = 28;
  std::array<char, kInlineBytes> storage{};

 public:
  bool express = false;

  // The number as written, at most kMaxNumberBytes.
  std::string_view Number() const { return Texts().substr(0, numberSize); }
  // ISO 3166 alpha-2 code when known, else the country text as read.
  std::string_view CountryCode() const {
    const std::string_view texts = Texts();
    return texts.substr(numberSize, texts.size() - numberSize - localeSize);
  }
  // The locale as read, at most kMaxLocaleBytes.
  std::string_view Locale() const {
    const std::string_view texts = Texts();
    return texts.substr(texts.size() - localeSize);
  }

  // Fills the record from one data line: status UNKNOWN, the number and locale
  // truncated, the country code normalised, the key computed. The duplicate
  // test needs the whole list and is done by the list reader.
  void Init(std::string_view mode, std::string_view numberText, std::string_view countryText,
            std::string_view localeText);
  // Init with the country text already normalised by the caller, that is with
  // NormalizeCountryCode(countryText), or countryText when that is empty.
  void InitNormalized(std::string_view mode, std::string_view numberText,
                      std::string_view countryCode, std::string_view localeText);
  // InitNormalized without the key, which stays zero: for the texts of a
  // record read again from its line.
  void InitTexts(std::string_view mode, std::string_view numberText, std::string_view countryCode,
                 std::string_view localeText);

  // Whether records of a list of this mode are express ones.
  static bool IsExpressMode(std::string_view mode);
  // Whether texts as read are kept as they are, or truncated (InitTexts).
  static bool FitTexts(std::string_view numberText, std::string_view localeText) {
    return numberText.size() <= kMaxNumberBytes && localeText.size() <= kMaxLocaleBytes;
  }

  // Status 400, or 311 and the other errors of the DuplicateOrError category.
  bool IsBad() const { return IsBadStatus(status); }
  static bool IsBadStatus(int32_t status);
  bool IsDuplicate() const { return status == kStatusDuplicate; }
  bool NeedsOnlineValidation() const {
    return StatusCategory(status) == ValidatorStatusCategory::NeedsValidation;
  }

  // Whether two records read from one list carry the same number, country code
  // and locale, byte for byte (the list's mode is the same for all of them).
  bool SameEntry(const ValidatorPhoneNumber& other) const;

  // The name of a status code as shown and saved; empty for unknown codes.
  static std::string_view StatusName(int32_t status);
  static ValidatorStatusCategory StatusCategory(int32_t status);

 private:
  static constexpr uint8_t kOnHeap = 0xFF;  // inlineSize of texts on the heap
  struct HeapTexts {
    char* data;  // owned
    uint32_t size;
  };

  HeapTexts Heap() const {
    HeapTexts heap;
    std::memcpy(&heap, storage.data(), sizeof heap);
    return heap;
  }
  std::string_view Texts() const {
    if (inlineSize != kOnHeap) return std::string_view(storage.data(), inlineSize);
    const HeapTexts heap = Heap();
    return std::string_view(heap.data, heap.size);
  }
  void StoreTexts(std::string_view number, std::string_view countryCode, std::string_view locale);
  void FreeTexts();

  uint8_t numberSize = 0;
  uint8_t localeSize = 0;
  uint8_t inlineSize = 0;
};
