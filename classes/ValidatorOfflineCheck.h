#pragma once
// ValidatorOfflineCheck: checks phone numbers on this computer with the
// metadata of the phone-number library (libphonenumber), before a list goes
// to the paid online validation: whether a number parses and is valid, its
// line type and the region it belongs to; and, on demand, the five result
// texts a saved view shows for a valid number.
//
// The check itself runs on the matcher of ValidatorNumberMatcher, which
// answers as the library does for the forms real lists hold; the library
// checks every other number, and builds the texts.
//
// A list keeps one compact ValidatorOfflineResult per entry (see
// ValidatorListRecords); the texts are built again from the record's number
// and country code when a row or a view asks for them, so a million checked
// entries cost four bytes each.
//
// The location texts come from a module of their own, the geocoder module,
// loaded when it is first needed; without it the check cannot give its
// texts, so a program asks UnavailableReason before it checks.
//
// Each job has a source file of its own: the check of a number and of a
// list in ValidatorOfflineCheck.cpp; the library's check, the texts and the
// geocoder module in ValidatorOfflineLibrary; the result of a number in
// ValidatorOfflineResults.h; the blocks a list is checked in in
// ValidatorOfflineBlocks; the numbers written several ways in
// ValidatorSameNumbers.
//
// Thread rules: every function but SetGeocoderModulePath may be called from
// any number of threads at once. The library's number utility is a
// thread-safe singleton; the location texts come from one geocoder behind a
// lock of the module.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ValidatorOfflineResults.h"
#include "ValidatorPhoneNumber.h"

struct ValidatorNumberKey;

// The result texts of a valid number; all empty for any other.
struct ValidatorOfflineTexts {
  std::string lineType;             // such as "MOBILE"
  std::string nationalFormat;       // such as "030 1234567"
  std::string internationalFormat;  // such as "+49 30 1234567"
  std::string region;               // such as "DE"
  std::string location;             // in English, such as "Berlin"; may be empty

  bool operator==(const ValidatorOfflineTexts&) const = default;
};

// The offline check of a list's records (ValidatorOfflineCheck::CheckRecords).
struct ValidatorOfflineCheckedList {
  // In record order.
  std::vector<ValidatorOfflineResult> results;
  // The UNKNOWN records whose valid number an earlier record has, with the
  // same locale, written another way; ascending.
  std::vector<uint32_t> sameNumbers;
};

namespace ValidatorOfflineCheck {

// The number and the country code of the index-th record of a list.
using Input = std::function<std::pair<std::string_view, std::string_view>(size_t index)>;
// Told how many of how many numbers are checked; answers false to cancel.
using Progress = std::function<bool(size_t checked, size_t total)>;

// Checks one number. countryCode is the record's country code: an upper-case
// ISO 3166 alpha-2 code the library knows serves as the region of a number
// written in national form; with any other text only a number in
// international form ("+49 ...") can be valid.
ValidatorOfflineResult Check(std::string_view number, std::string_view countryCode);

// Checks the numbers input(0) ... input(count - 1) on threadCount threads (0:
// one per processor core), answering their results in that order; the
// results do not depend on the number of threads. input is called from these
// threads at once and must not change what it answers meanwhile. progress,
// when given, is called on the calling thread about every 100 ms and once at
// the end with checked == total. It cancels the check by answering false:
// the answer is then nothing. The check runs on fewer threads when the
// system refuses some, and on the calling thread when it refuses all. An
// exception thrown while checking, or by progress, is thrown here once all
// threads have stopped.
std::optional<std::vector<ValidatorOfflineResult>> CheckAll(size_t count, const Input& input,
                                                            const Progress& progress = {},
                                                            unsigned threadCount = 0);

// Whether CheckRecords looks for numbers written several ways.
enum class SameNumbers { Find, Skip };

// Checks the records of a list as CheckAll checks numbers, with each
// record's number and country code; the records must not change meanwhile.
// A loaded list gives it the first record of each of its entries (see
// ValidatorListRecords), so that a list of many repeats costs about as much
// as its distinct entries. progress counts the records.
// With SameNumbers::Find the answer's sameNumbers are the UNKNOWN records
// whose number is valid and is, with the same locale, that of an earlier
// record written another way ("030 901820" with country DE after
// "+49 30 901820"), in list order. The numbers are compared in E.164 form,
// from the calling code and national significant number the check found.
std::optional<ValidatorOfflineCheckedList> CheckRecords(
    const std::vector<ValidatorPhoneNumber>& records, const Progress& progress = {},
    unsigned threadCount = 0, SameNumbers sameNumbers = SameNumbers::Find);

// The check of one piece of a list read in pieces, whose records are not
// kept: the records that are UNKNOWN, the first of their entry, are checked
// on threadCount threads (0: one per processor core). results answers each
// record's result, NotChecked for the others; numbers the E.164 forms of the
// valid numbers, in record order, with the records' indexes in the piece.
// Both keep their room for the next piece.
void CheckPiece(const std::vector<ValidatorPhoneNumber>& records,
                std::vector<ValidatorOfflineResult>& results,
                std::vector<ValidatorNumberKey>& numbers, unsigned threadCount = 0);

// "MOBILE", "FIXED_LINE", ... "UNKNOWN": the library's name of the type.
std::string_view LineTypeName(ValidatorOfflineResult::LineType type);

// The region code of a valid number: its ISO code, or "001" for a number of a
// non-geographical service; empty for any other result.
std::string RegionCode(const ValidatorOfflineResult& result);

// The result texts of a number that Check answered result for with the same
// number and country code. Throws FWEOperationFailed ("geocoder load") for a
// valid number when the geocoder module cannot be loaded.
ValidatorOfflineTexts Texts(std::string_view number, std::string_view countryCode,
                            const ValidatorOfflineResult& result);

// Why the offline check cannot run on this computer, such as "its geocoder
// module is missing (not found at ...)"; empty when it can. The first call
// loads the geocoder module; later calls answer the same at once.
std::string UnavailableReason();

// Unloads the geocoder module, which is loaded again when next needed: a
// program that checks numbers without building their texts needs the
// module only for UnavailableReason to tell that the check can run, and
// frees its memory so. Not while texts are being built.
void ReleaseGeocoderModule();

// A seam for tests: the geocoder module is looked for at path from now on,
// instead of beside the running program (an empty path puts that back), and
// loaded again when next needed. Tests point it at a missing or broken
// module. Not while numbers are checked or their texts built.
void SetGeocoderModulePath(const std::string& path);

// The version of the phone-number library the program was built with, such
// as "8.12.57": the results depend on its metadata.
std::string_view LibraryVersion();

}  // namespace ValidatorOfflineCheck
