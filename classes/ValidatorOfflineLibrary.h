#pragma once
// ValidatorOfflineLibrary: the offline check's use of the phone-number
// library (libphonenumber) itself: its check of the numbers the check's own
// matcher leaves to it. The same source file holds the rest of the
// library's side of ValidatorOfflineCheck: the result texts of a valid
// number, and the geocoder module that gives their locations, loaded when
// first needed.
//
// Thread rules: as ValidatorOfflineCheck's.

#include <cstdint>
#include <string>
#include <string_view>

#include "ValidatorOfflineCheck.h"

namespace ValidatorOfflineLibrary {

// The library's answer for a number, as ValidatorOfflineCheck::Check answers
// it. For a valid number, callingCode and nationalSignificantNumber, when
// given, get its calling code and national significant number (its E.164
// form).
ValidatorOfflineResult Check(std::string_view number, std::string_view countryCode,
                             uint32_t* callingCode = nullptr,
                             std::string* nationalSignificantNumber = nullptr);

}  // namespace ValidatorOfflineLibrary
