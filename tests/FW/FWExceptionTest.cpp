/*
 * Tests FWNotification construction, the message, code and throw site each FWException subclass
 * records, RaiseException's mapping from a notification code to the class it throws, and the
 * FW_THROW and FW_CHECK macros, which record the throw site as a relative path with backslashes.
 */
#include "FWException.h"

#include <gtest/gtest.h>

// A default notification has code 0 and Exception severity, while one built from a code alone is
// an Event.
TEST(FWNotificationTest, ConstructorsSetCodeAndSeverity) {
  FWNotification plain;
  EXPECT_EQ("", plain.GetMessage());
  EXPECT_EQ(0, plain.GetCode());
  EXPECT_EQ(FWNotification::Exception, plain.GetSeverity());

  FWNotification event(4);
  EXPECT_EQ("", event.GetMessage());
  EXPECT_EQ(4, event.GetCode());
  EXPECT_EQ(FWNotification::Event, event.GetSeverity());
}

// Each subclass has its own code and message format; a Case stores the exception as an FWException
// copy, so these checks see only base-class state. Empty arguments print as <unset>, and %
// sequences in arguments are copied literally rather than read as format directives.
TEST(FWExceptionTest, MessagesFollowTheirFormats) {
  struct Case {
    const char* name;
    FWException exception;
    int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {"internal", FWEInternal("f", 1, "src\\X.cpp:12"), 10000,
       "internal consistency error (src\\X.cpp:12)"},
      {"cast from null", FWECastFromNull("f", 1), 10001, "Illegal cast from null value"},
      {"bad cast", FWEBadCast("f", 1, "FWString"), 10002, "Cannot cast to FWString"},
      {"denied", FWEOperationDenied("f", 1, "Post", "not editing"), 10005,
       "Post denied (not editing)"},
      {"not available", FWEOperationNotAvailable("f", 1, "read"), 10006,
       "Operation read not available"},
      {"empty argument", FWEOperationNotAvailable("f", 1, ""), 10006,
       "Operation <unset> not available"},
      {"cant post", FWECantPost("f", 1, "x"), 10007, "Cannot save invalid object (x)"},
      {"socket", FWESocketError("f", 1, "recv", "connection closed by peer"), 10010,
       "(recv) connection closed by peer"},
      {"protocol", FWEProtocolError("f", 1, "Not Found"), 10011, "protocol error: Not Found"},
      {"cant open", FWECantOpen("f", 1, "/a b", "read", "No such file or directory"), 10012,
       "Cannot open file /a b mode=read (No such file or directory)"},
      {"failed", FWEOperationFailed("f", 1, "load", "inner"), 10013,
       "load operation failed (inner)"},
      {"size", FWESizeExceeded("f", 1, "/x"), 10014, "Size exceeded (/x)"},
      {"unhandled", FWEUnhandledException("f", 1, "no information available"), 10015,
       "Unhandled exception (no information available)"},
      {"required", FWEValueRequired("f", 1, "search string"), 10021,
       "search string must not be empty"},
      {"format characters in arguments stay", FWEBadCast("f", 1, "%s%d"), 10002,
       "Cannot cast to %s%d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, c.exception.GetMessage());
    EXPECT_EQ(c.code, c.exception.GetNotification().GetCode());
    EXPECT_EQ(FWNotification::Exception, c.exception.GetNotification().GetSeverity());
    EXPECT_EQ("f", c.exception.GetFile());
    EXPECT_EQ(1, c.exception.GetLine());
  }
}

// RaiseException throws the subclass matching the notification's code, keeping the given message,
// file and line; 10013 gives FWEOperationFailed.
TEST(FWExceptionTest, RaiseExceptionThrowsTheClassOfTheCode) {
  FWNotification failed("load operation failed (x)", 10013, FWNotification::Exception);
  try {
    RaiseException("src\\A.cpp", 7, failed);
    FAIL() << "no exception";
  } catch (const FWEOperationFailed& e) {
    EXPECT_EQ("load operation failed (x)", e.GetMessage());
    EXPECT_EQ("src\\A.cpp", e.GetFile());
    EXPECT_EQ(7, e.GetLine());
  }
  EXPECT_THROW(RaiseException("f", 1, FWNotification("m", 10000, 3)), FWEInternal);
  EXPECT_THROW(RaiseException("f", 1, FWNotification("m", 10021, 3)), FWEValueRequired);
  EXPECT_THROW(RaiseException("f", 1, FWNotification("m", 10012, 3)), FWECantOpen);
}

// Codes outside the known set, including ones just either side of it, throw a plain FWException;
// the FWEInternal handler comes first so a fall-back to that subclass counts as a failure.
TEST(FWExceptionTest, RaiseExceptionWithAnUnknownCodeThrowsThePlainClass) {
  for (int32_t code : {0, 9999, 10022, -1}) {
    SCOPED_TRACE(code);
    try {
      RaiseException("f", 1, FWNotification("odd", code, 3));
      FAIL() << "no exception";
    } catch (const FWEInternal&) {
      FAIL() << "wrong class";
    } catch (const FWException& e) {
      EXPECT_EQ("odd", e.GetMessage());
      EXPECT_EQ(code, e.GetNotification().GetCode());
    }
  }
}

// FWSourcePath gives the relative backslash form stored as the file, dropping a leading FW/ and
// keeping other roots such as classes/.
TEST(FWExceptionTest, ThrowSiteIsRelativeWithBackslashes) {
  try {
    FW_THROW(FWEBadCast, "x");
  } catch (const FWException& e) {
    EXPECT_EQ("tests\\FW\\FWExceptionTest.cpp", e.GetFile());
    EXPECT_GT(e.GetLine(), 0);
  }
  EXPECT_EQ("src\\FWFile.cpp", FWSourcePath("FW/src/FWFile.cpp"));
  EXPECT_EQ("classes\\ValidatorListLayout.cpp", FWSourcePath("classes/ValidatorListLayout.cpp"));
}

// FW_CHECK throws FWEInternal whose message ends with the same file and line the exception
// reports, so the text after the prefix is checked against GetFile and GetLine.
TEST(FWExceptionTest, CheckThrowsInternalNamingItsSite) {
  try {
    FW_CHECK(1 + 1 == 3);
    FAIL() << "no exception";
  } catch (const FWEInternal& e) {
    const std::string prefix = "internal consistency error (tests\\FW\\FWExceptionTest.cpp:";
    EXPECT_EQ(prefix, e.GetMessage().substr(0, prefix.size()));
    EXPECT_EQ(e.GetFile() + ":" + std::to_string(e.GetLine()) + ")",
              e.GetMessage().substr(std::string("internal consistency error (").size()));
  }
}
