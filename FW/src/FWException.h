#pragma once
// FWException and its subclasses: the framework's only way of reporting a
// failure. An exception is a plain value holding the throw site (source path
// relative to the source root, with backslashes, and the line) and an
// FWNotification with the message, the class's code and severity Exception.
//
// Throw with FW_THROW(FWECantOpen, path, mode, reason), which fills in the
// throw site; FW_CHECK(condition) throws FWEInternal naming the check's site.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

#include "FWNotification.h"

class FWException {
 public:
  FWException(std::string file, int32_t line, const FWNotification& notification)
      : file(std::move(file)), line(line), notification(notification) {}

  std::string GetMessage() const { return notification.message; }
  FWNotification GetNotification() const { return notification; }
  std::string GetFile() const { return file; }
  int32_t GetLine() const { return line; }

  std::string file;
  int32_t line;
  FWNotification notification;

 protected:
  // For subclasses: fills the message from a printf format whose %s arguments
  // are the given strings, an empty one shown as "<unset>".
  FWException(std::string file, int32_t line, int32_t code, const char* format,
              std::initializer_list<std::string> arguments);
};

// The codes of the exception classes.
enum FWExceptionCode : int32_t {
  kFWEInternal = 10000,
  kFWECastFromNull,
  kFWEBadCast,
  kFWEBadMember,
  kFWEOperationAborted,
  kFWEOperationDenied,
  kFWEOperationNotAvailable,
  kFWECantPost,
  kFWEXMLParserError,
  kFWECantControlService,
  kFWESocketError,
  kFWEProtocolError,
  kFWECantOpen,
  kFWEOperationFailed,
  kFWESizeExceeded,
  kFWEUnhandledException,
  kFWESystemException,
  kFWEObjectRequired,
  kFWETooManyObjects,
  kFWEValueNotUnique,
  kFWEValueOutOfRange,
  kFWEValueRequired,
};

// A class with a message format of its own: (file, line, arguments...).
#define FW_DECLARE_EXCEPTION(Name, ...)                                              \
  class Name : public FWException {                                                  \
   public:                                                                           \
    Name(std::string file, int32_t line __VA_OPT__(, ) __VA_ARGS__);                 \
    Name(std::string file, int32_t line, const FWNotification& notification)         \
        : FWException(std::move(file), line, notification) {}                        \
  };

// A class without a format: raised only from a notification that has its text.
#define FW_DECLARE_PLAIN_EXCEPTION(Name)                                     \
  class Name : public FWException {                                          \
   public:                                                                   \
    Name(std::string file, int32_t line, const FWNotification& notification) \
        : FWException(std::move(file), line, notification) {}                \
  };

FW_DECLARE_EXCEPTION(FWEInternal, const std::string& where)
FW_DECLARE_EXCEPTION(FWECastFromNull)
FW_DECLARE_EXCEPTION(FWEBadCast, const std::string& target)
FW_DECLARE_PLAIN_EXCEPTION(FWEBadMember)
FW_DECLARE_PLAIN_EXCEPTION(FWEOperationAborted)
FW_DECLARE_EXCEPTION(FWEOperationDenied, const std::string& operation, const std::string& reason)
FW_DECLARE_EXCEPTION(FWEOperationNotAvailable, const std::string& operation)
FW_DECLARE_EXCEPTION(FWECantPost, const std::string& detail)
FW_DECLARE_PLAIN_EXCEPTION(FWEXMLParserError)
FW_DECLARE_PLAIN_EXCEPTION(FWECantControlService)
FW_DECLARE_EXCEPTION(FWESocketError, const std::string& operation, const std::string& error)
FW_DECLARE_EXCEPTION(FWEProtocolError, const std::string& detail)
FW_DECLARE_EXCEPTION(FWECantOpen, const std::string& path, const std::string& mode,
                     const std::string& error)
FW_DECLARE_EXCEPTION(FWEOperationFailed, const std::string& operation, const std::string& inner)
FW_DECLARE_EXCEPTION(FWESizeExceeded, const std::string& detail)
FW_DECLARE_EXCEPTION(FWEUnhandledException, const std::string& detail)
FW_DECLARE_PLAIN_EXCEPTION(FWESystemException)
FW_DECLARE_PLAIN_EXCEPTION(FWEObjectRequired)
FW_DECLARE_PLAIN_EXCEPTION(FWETooManyObjects)
FW_DECLARE_PLAIN_EXCEPTION(FWEValueNotUnique)
FW_DECLARE_PLAIN_EXCEPTION(FWEValueOutOfRange)
FW_DECLARE_EXCEPTION(FWEValueRequired, const std::string& name)

#undef FW_DECLARE_EXCEPTION
#undef FW_DECLARE_PLAIN_EXCEPTION

// Throws the class whose code equals the notification's code, or a plain
// FWException for any other code.
// The readable name of an exception's dynamic type, such as "std::runtime_error".
std::string FWExceptionTypeName(const std::exception& exception);

[[noreturn]] void RaiseException(const std::string& file, int32_t line,
                                 const FWNotification& notification);

// The throw-site path of a source file: __FILE__ relative to the source root
// (the build strips the root), the framework's own "FW/" dropped, and
// backslashes as separators, for example "src\FWFile.cpp".
std::string FWSourcePath(const char* file);

#define FW_THROW(ExceptionClass, ...) \
  throw ExceptionClass(FWSourcePath(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

#define FW_RAISE(notification) RaiseException(FWSourcePath(__FILE__), __LINE__, (notification))

// The notification FW_THROW would carry from this site, for components that
// keep a pending error record instead of throwing (files, sockets).
#define FW_NOTIFICATION(ExceptionClass, ...) \
  (ExceptionClass(FWSourcePath(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__).notification)

// The "where" of an internal consistency check: source path and line.
#define FW_HERE (FWSourcePath(__FILE__) + ":" + std::to_string(__LINE__))

#define FW_CHECK(condition)              \
  do {                                   \
    if (!(condition)) {                  \
      FW_THROW(FWEInternal, FW_HERE);    \
    }                                    \
  } while (false)
