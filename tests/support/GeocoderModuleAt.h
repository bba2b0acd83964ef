#pragma once
// Points the offline check's lookup of its geocoder module at path while it
// lives, then at the places beside the program again.
#include <string>

#include "ValidatorOfflineCheck.h"

class GeocoderModuleAt {
 public:
  explicit GeocoderModuleAt(const std::string& path) {
    ValidatorOfflineCheck::SetGeocoderModulePath(path);
  }
  ~GeocoderModuleAt() { ValidatorOfflineCheck::SetGeocoderModulePath(""); }
  GeocoderModuleAt(const GeocoderModuleAt&) = delete;
  GeocoderModuleAt& operator=(const GeocoderModuleAt&) = delete;
};
