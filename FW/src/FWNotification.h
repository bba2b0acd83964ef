#pragma once
// FWNotification: the record of a message, its numeric code and its severity.
// Exceptions carry one, publishers send one to their subscribers and the log
// writes one. A plain value; each holder owns its copy.

#include <cstdint>
#include <string>

class FWNotification {
 public:
  enum Severity : int32_t {
    FatalError = 0,
    Error = 1,
    Warning = 2,
    Exception = 3,
    Debug = 4,
    Trace = 5,
    Event = 6,
  };

  // Empty message, code 0, severity Exception.
  FWNotification() = default;
  // The form publishers use for events: empty message, severity Event.
  explicit FWNotification(int32_t code) : code(code), severity(Event) {}
  FWNotification(std::string message, int32_t code, int32_t severity)
      : message(std::move(message)), code(code), severity(severity) {}
  virtual ~FWNotification() = default;
  FWNotification(const FWNotification&) = default;
  FWNotification& operator=(const FWNotification&) = default;

  std::string GetMessage() const { return message; }
  int32_t GetCode() const { return code; }
  int32_t GetSeverity() const { return severity; }

  std::string message;
  int32_t code = 0;
  int32_t severity = Exception;
};
