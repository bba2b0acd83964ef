#pragma once
// The bytes of resources/countries.csv, compiled in by the build
// (tools/gen_embedded_bytes.py).

#include <cstddef>

extern const unsigned char kValidatorCountryTableData[];
extern const std::size_t kValidatorCountryTableSize;
