#pragma once
// ValidatorLibraryMetadata: the phone-number library's serialized metadata
// (a PhoneMetadataCollection), the very bytes the library itself loads, for
// the offline check's matcher. The library reaches them through functions
// that its installed headers do not declare; this is the one place that
// uses them, and the build checks that the installed library has them.
//
// Thread rules: may be called from any number of threads at once.

#include <string_view>

// The serialized metadata; it lives as long as the program.
std::string_view ValidatorLibraryMetadata();
