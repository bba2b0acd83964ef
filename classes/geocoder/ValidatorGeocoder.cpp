// The location texts of the offline check, as a module of its own: the
// geocoder's library is big, and loaded with the program it would take more
// memory than a list of a million numbers. ValidatorOfflineCheck loads this
// module when a location is first asked for.
#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumber.pb.h>
#include <unicode/locid.h>

#include <mutex>
#include <string>

// The English description of a valid number's location, such as "Berlin";
// may be empty. The geocoder is not documented as thread-safe, so one
// instance serves all threads in turn.
extern "C" __attribute__((visibility("default"))) void TarnwickDescribeNumber(
    const i18n::phonenumbers::PhoneNumber& number, std::string& location) {
  static std::mutex lock;
  static const i18n::phonenumbers::PhoneNumberOfflineGeocoder geocoder;
  static const icu::Locale english("en");
  std::lock_guard<std::mutex> held(lock);
  location = geocoder.GetDescriptionForNumber(number, english);
}
