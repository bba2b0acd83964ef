/*
 * Builds the messages of the framework's exception classes and turns a stored notification back
 * into the matching exception. Each class constructor passes its code and a "%s" format to the
 * protected FWException constructor, which fills the format with FillFormat and keeps the throw
 * site beside the notification. RaiseException maps a notification's code onto a table of
 * per-class throwers, so an error kept as a notification is later thrown as the class that
 * produced it. FWSourcePath normalizes the throw-site paths that all of these carry.
 */
#include "FWException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iterator>
#include <typeinfo>

namespace {

// Fills each "%s" of the format with the next argument ("<unset>" for an
// empty one); the formats here use no other conversion.
std::string FillFormat(const char* format, std::initializer_list<std::string> arguments) {
  // For example, "%s denied (%s)" with {"delete", ""} gives "delete denied (<unset>)". A "%s" left
  // over after the arguments run out is copied literally, and any extra arguments are ignored.
  std::string result;
  auto next = arguments.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    // Reading p[1] stays in bounds because p[0] is not the terminator, so p[1] is at most the
    // terminator itself.
    if (p[0] == '%' && p[1] == 's' && next != arguments.end()) {
      result += next->empty() ? std::string("<unset>") : *next;
      ++next;
      // Skips the 's' of the conversion; the loop's own increment then moves past it.
      ++p;
    } else {
      result += *p;
    }
  }
  return result;
}

}  // namespace

// The notification gets the filled message, the subclass's code and severity Exception, so
// GetMessage and RaiseException both see the finished text.
FWException::FWException(std::string file, int32_t line, int32_t code, const char* format,
                         std::initializer_list<std::string> arguments)
    : file(std::move(file)),
      line(line),
      notification(FillFormat(format, arguments), code, FWNotification::Exception) {}

FWEInternal::FWEInternal(std::string file, int32_t line, const std::string& where)
    : FWException(std::move(file), line, kFWEInternal, "internal consistency error (%s)", {where}) {}

FWECastFromNull::FWECastFromNull(std::string file, int32_t line)
    : FWException(std::move(file), line, kFWECastFromNull, "Illegal cast from null value", {}) {}

FWEBadCast::FWEBadCast(std::string file, int32_t line, const std::string& target)
    : FWException(std::move(file), line, kFWEBadCast, "Cannot cast to %s", {target}) {}

FWEOperationDenied::FWEOperationDenied(std::string file, int32_t line,
                                       const std::string& operation, const std::string& reason)
    : FWException(std::move(file), line, kFWEOperationDenied, "%s denied (%s)",
                  {operation, reason}) {}

FWEOperationNotAvailable::FWEOperationNotAvailable(std::string file, int32_t line,
                                                   const std::string& operation)
    : FWException(std::move(file), line, kFWEOperationNotAvailable, "Operation %s not available",
                  {operation}) {}

FWECantPost::FWECantPost(std::string file, int32_t line, const std::string& detail)
    : FWException(std::move(file), line, kFWECantPost, "Cannot save invalid object (%s)",
                  {detail}) {}

// For example, operation "connect" and error "refused" give "(connect) refused".
FWESocketError::FWESocketError(std::string file, int32_t line, const std::string& operation,
                               const std::string& error)
    : FWException(std::move(file), line, kFWESocketError, "(%s) %s", {operation, error}) {}

FWEProtocolError::FWEProtocolError(std::string file, int32_t line, const std::string& detail)
    : FWException(std::move(file), line, kFWEProtocolError, "protocol error: %s", {detail}) {}

FWECantOpen::FWECantOpen(std::string file, int32_t line, const std::string& path,
                         const std::string& mode, const std::string& error)
    : FWException(std::move(file), line, kFWECantOpen, "Cannot open file %s mode=%s (%s)",
                  {path, mode, error}) {}

FWEOperationFailed::FWEOperationFailed(std::string file, int32_t line,
                                       const std::string& operation, const std::string& inner)
    : FWException(std::move(file), line, kFWEOperationFailed, "%s operation failed (%s)",
                  {operation, inner}) {}

FWESizeExceeded::FWESizeExceeded(std::string file, int32_t line, const std::string& detail)
    : FWException(std::move(file), line, kFWESizeExceeded, "Size exceeded (%s)", {detail}) {}

FWEUnhandledException::FWEUnhandledException(std::string file, int32_t line,
                                             const std::string& detail)
    : FWException(std::move(file), line, kFWEUnhandledException, "Unhandled exception (%s)",
                  {detail}) {}

FWEValueRequired::FWEValueRequired(std::string file, int32_t line, const std::string& name)
    : FWException(std::move(file), line, kFWEValueRequired, "%s must not be empty", {name}) {}

namespace {

// Every class declared by either macro has a (file, line, notification) constructor, so one
// template serves the whole table, and the message is kept exactly as stored.
template <class Exception>
[[noreturn]] void Throw(const std::string& file, int32_t line, const FWNotification& n) {
  throw Exception(file, line, n);
}

}  // namespace

std::string FWExceptionTypeName(const std::exception& exception) {
  const char* mangled = typeid(exception).name();
  int status = 0;
  // The demangled buffer comes from malloc, or is null when demangling fails; a non-zero status
  // also falls back to the raw name from typeid.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
  // free accepts null, so this line also covers the failure case.
  std::free(demangled);
  return name;
}

// The site passed in becomes the thrown exception's site. The message is never re-formatted.
void RaiseException(const std::string& file, int32_t line, const FWNotification& notification) {
  using Thrower = void (*)(const std::string&, int32_t, const FWNotification&);
  // Indexed by code - kFWEInternal.
  static const Thrower kThrowers[] = {
      Throw<FWEInternal>,           Throw<FWECastFromNull>,        Throw<FWEBadCast>,
      Throw<FWEBadMember>,          Throw<FWEOperationAborted>,    Throw<FWEOperationDenied>,
      Throw<FWEOperationNotAvailable>, Throw<FWECantPost>,         Throw<FWEXMLParserError>,
      Throw<FWECantControlService>, Throw<FWESocketError>,         Throw<FWEProtocolError>,
      Throw<FWECantOpen>,           Throw<FWEOperationFailed>,     Throw<FWESizeExceeded>,
      Throw<FWEUnhandledException>, Throw<FWESystemException>,     Throw<FWEObjectRequired>,
      Throw<FWETooManyObjects>,     Throw<FWEValueNotUnique>,      Throw<FWEValueOutOfRange>,
      Throw<FWEValueRequired>,
  };
  // The table's order must follow FWExceptionCode exactly. For example, code 10012 gives index 12,
  // which is Throw<FWECantOpen>.
  const int32_t index = notification.code - kFWEInternal;
  if (index >= 0 && index < static_cast<int32_t>(std::size(kThrowers))) {
    // Each thrower throws, so control returns here only if no table entry matches.
    kThrowers[index](file, line, notification);
  }
  // Reached for codes below kFWEInternal or past kFWEValueRequired, such as 9999 (index -1).
  throw FWException(file, line, notification);
}

std::string FWSourcePath(const char* file) {
  std::string path(file);
  // Framework sources are named relative to the framework's own root.
  if (path.rfind("FW/", 0) == 0) path.erase(0, 3);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}
