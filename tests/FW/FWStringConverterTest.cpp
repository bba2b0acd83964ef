/*
 * Checks FWStringConverter's number and time conversions against fixed expected strings. The
 * converter runs mostly in fixed mode, with one locale-mode check under a pinned UTF-8 locale.
 * Every time expectation depends on the TZ rule set in the anonymous namespace. Expected parse
 * results come from mktime under that same rule rather than from hand-computed epoch values, so
 * ParseTime is compared with the C library's own idea of local time. Most tests share the
 * process-wide Default converter through Fixed(). DateTimeFormat builds its own converter, so its
 * SetDateTimeFormat call leaves the shared one untouched.
 */
#include "FWStringConverter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

// Central European time with its summer time rule, fixed for the whole test
// program before the first converter reads the time-zone settings.
[[maybe_unused]] const bool kTimeZoneSet = setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1) == 0;

constexpr int64_t kEpoch = 0;               // Thu 1 Jan 1970 00:00:00 UTC
constexpr int64_t kSummer2000 = 962452800;  // Sat 1 Jul 2000 12:00:00 UTC
constexpr int64_t kRfcExample = 784111777;  // Sun 6 Nov 1994 08:49:37 UTC

// Takes a 1-based month and a full year, and shifts them to struct tm's 0-based month and years
// since 1900 before handing them to mktime. The result is the epoch value of that wall-clock time
// in the TZ set above. For example, LocalTime(1970, 1, 1) is -3600, because local midnight in CET
// is 23:00 UTC the day before.
int64_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm brokenDown = {};
  brokenDown.tm_year = year - 1900;
  brokenDown.tm_mon = month - 1;
  brokenDown.tm_mday = day;
  brokenDown.tm_hour = hour;
  brokenDown.tm_min = minute;
  brokenDown.tm_sec = second;
  // A value of -1 lets mktime work out for itself whether summer time applies to the date, so
  // summer dates get the +0200 offset without the caller knowing the rule.
  brokenDown.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&brokenDown));
}

// Repeated calls hand back the same object, as ProcessWideConvertersAreSingletons checks, so tests
// using Fixed() share one converter's state.
const FWStringConverter& Fixed() { return FWStringConverter::Default(); }

}  // namespace

TEST(FWStringConverter, FixedModeState) {
  const FWStringConverter& converter = Fixed();
  EXPECT_EQ(FWStringConverter::Mode::Fixed, converter.GetMode());
  EXPECT_EQ(".", converter.GetDecimalPoint());
  EXPECT_EQ("mdy", converter.GetDateOrder());
  // DayName and MonthName take a 0-based index, and their flag picks the full name over the
  // abbreviation.
  EXPECT_EQ("Sun", converter.DayName(0, false));
  EXPECT_EQ("Saturday", converter.DayName(6, true));
  EXPECT_EQ("Jan", converter.MonthName(0, false));
  EXPECT_EQ("December", converter.MonthName(11, true));
}

TEST(FWStringConverter, ProcessWideConvertersAreSingletons) {
  EXPECT_EQ(&FWStringConverter::Default(), &FWStringConverter::Default());
  EXPECT_EQ(&FWStringConverter::UserLocale(), &FWStringConverter::UserLocale());
  EXPECT_NE(&FWStringConverter::Default(), &FWStringConverter::UserLocale());
  EXPECT_EQ(FWStringConverter::Mode::Locale, FWStringConverter::UserLocale().GetMode());
  // A user-locale converter starts with "%c" as its date-time format, the same as a freshly built
  // fixed-mode one.
  EXPECT_EQ("%c", FWStringConverter::UserLocale().GetDateTimeFormat());
}

TEST(FWStringConverter, FormatIntegerInBases) {
  struct Case {
    const char* name;
    int64_t value;
    int base;
    const char* expected;
  };
  // Valid bases are 2 through 36; bases 0, 1 and 37 produce an empty string. Negative values print
  // with a minus sign only in base 10; in base 16, -1 prints as its 64-bit two's-complement
  // pattern. LLONG_MIN has no positive int64_t counterpart, so it checks sign handling at the very
  // edge of the range.
  const Case cases[] = {
      {"decimal", 1234567, 10, "1234567"},
      {"negative decimal", -42, 10, "-42"},
      {"zero", 0, 10, "0"},
      {"smallest value", LLONG_MIN, 10, "-9223372036854775808"},
      {"largest value", LLONG_MAX, 10, "9223372036854775807"},
      {"binary", 10, 2, "1010"},
      {"hexadecimal digits are upper case", 255, 16, "FF"},
      {"base 36 uses Z", 35, 36, "Z"},
      {"base 36", 36 * 36 - 1, 36, "ZZ"},
      {"negative hexadecimal is two's complement", -1, 16, "FFFFFFFFFFFFFFFF"},
      {"base 1", 5, 1, ""},
      {"base 37", 5, 37, ""},
      {"base 0", 5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Fixed().FormatInteger(c.value, c.base));
  }
}

TEST(FWStringConverter, ParseIntegerAsStrtol) {
  struct Case {
    const char* name;
    const char* text;
    int base;
    int64_t expected;
  };
  // The expectations follow strtol. Leading blanks and a sign are accepted, reading stops at the
  // first byte that is not a digit, text with no digits gives 0, and a value out of range is
  // clamped to LONG_MAX.
  const Case cases[] = {
      {"decimal", "42", 10, 42},
      {"blanks and sign", "  -7", 10, -7},
      {"stops at first other byte", "12abc", 10, 12},
      {"no number", "abc", 10, 0},
      {"empty", "", 10, 0},
      {"hexadecimal", "ff", 16, 255},
      {"overflow saturates", "99999999999999999999", 10, LONG_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Fixed().ParseInteger(c.text, c.base));
  }
}

TEST(FWStringConverter, Doubles) {
  EXPECT_EQ("0.1", Fixed().FormatDouble(0.1));
  // The expected strings show ten significant digits for 1/3 and exponent notation for 1e20. A
  // string that is not a number parses as 0.0.
  EXPECT_EQ("0.3333333333", Fixed().FormatDouble(1.0 / 3.0));
  EXPECT_EQ("1e+20", Fixed().FormatDouble(1e20));
  EXPECT_EQ("-2.5", Fixed().FormatDouble(-2.5));
  EXPECT_EQ(2.5, Fixed().ParseDouble("2.5"));
  EXPECT_EQ(0.0, Fixed().ParseDouble("x"));
}

TEST(FWStringConverter, FormatTime) {
  struct Case {
    const char* name;
    int64_t time;
    const char* format;
    bool utc;
    const char* expected;
  };
  // With utc false the time is shown in the TZ rule's local time. The epoch reads 01:00 with
  // offset +0100, and 12:00 UTC on 1 July 2000 reads 14:00 with +0200. %O becomes the numeric
  // offset each time it appears, but not after an escaping %%. A lone trailing % stays as written.
  // Negative times and times too large for the calendar produce "<invalid>" instead of a date.
  const Case cases[] = {
      {"utc with offset", kEpoch, "%Y-%m-%d %H:%M:%S %O", true, "1970-01-01 00:00:00 +0000"},
      {"local standard time", kEpoch, "%Y-%m-%d %H:%M %O", false, "1970-01-01 01:00 +0100"},
      {"local summer time", kSummer2000, "%H:%M %O", false, "14:00 +0200"},
      {"http date", kRfcExample, "%a, %d %b %Y %H:%M:%S GMT", true,
       "Sun, 06 Nov 1994 08:49:37 GMT"},
      {"names", kEpoch, "%a %A %b %B", true, "Thu Thursday Jan January"},
      {"every offset replaced", kEpoch, "%O%O", false, "+0100+0100"},
      {"escaped percent before O", kEpoch, "%%O %%", false, "%O %"},
      {"flags and width", kEpoch, "[%-d] [%5Y]", true, "[1] [01970]"},
      {"trailing percent kept", kEpoch, "%Y%", true, "1970%"},
      {"literal utf-8 kept", kEpoch, "\xC3\xA9t\xC3\xA9 %Y", true, "\xC3\xA9t\xC3\xA9 1970"},
      {"empty format", kEpoch, "", true, ""},
      {"negative time", -1, "%Y", false, "<invalid>"},
      {"negative time in utc", -86400, "%Y", true, "<invalid>"},
      {"time beyond the calendar", LLONG_MAX, "%Y", false, "<invalid>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Fixed().FormatTime(c.time, c.format, c.utc));
  }
}

TEST(FWStringConverter, DateTimeFormat) {
  FWStringConverter converter(FWStringConverter::Mode::Fixed);
  EXPECT_EQ("%c", converter.GetDateTimeFormat());
  // %c pads the day with a space, giving "Jan  1", and shows local time, so the epoch comes out as
  // 01:00:00.
  EXPECT_EQ("Thu Jan  1 01:00:00 1970", converter.FormatDateTime(kEpoch));
  converter.SetDateTimeFormat("%b %d, %Y, %H:%M:%S");
  EXPECT_EQ("Jan 01, 1970, 01:00:00", converter.FormatDateTime(kEpoch));
}

TEST(FWStringConverter, ParseTimeByFormat) {
  struct Case {
    const char* name;
    const char* text;
    const char* format;
    int64_t expected;
  };
  // Text is read as local time, because each expectation is built with LocalTime. A %p of PM adds
  // twelve hours, so 02:30 PM becomes 14:30. Two-digit years pivot at 38: 37 gives 2037 and 38
  // gives 1938. Fields missing from the text keep 1 January 1970 at local midnight, which is -3600
  // here.
  const Case cases[] = {
      {"log time stamp", "Nov 23, 1999, 12:34:56", "%b %d, %Y, %H:%M:%S",
       LocalTime(1999, 11, 23, 12, 34, 56)},
      {"day first", "23.11.1999 08:07:06", "%d.%m.%Y %H:%M:%S", LocalTime(1999, 11, 23, 8, 7, 6)},
      {"year first", "2024-02-29 23:59:58", "%Y-%m-%d %H:%M:%S",
       LocalTime(2024, 2, 29, 23, 59, 58)},
      {"full month name", "November 23, 1999", "%B %d, %Y", LocalTime(1999, 11, 23)},
      {"month name in any case", "23 NOV 1999", "%d %b %Y", LocalTime(1999, 11, 23)},
      {"day name skipped", "Tue Nov 23 1999", "%a %b %d %Y", LocalTime(1999, 11, 23)},
      {"pm adds twelve hours", "11/23/1999 02:30:00 PM", "%m/%d/%Y %I:%M:%S %p",
       LocalTime(1999, 11, 23, 14, 30)},
      {"am keeps the hours", "11/23/1999 09:30:00 AM", "%m/%d/%Y %I:%M:%S %p",
       LocalTime(1999, 11, 23, 9, 30)},
      {"two-digit year below 38", "01/02/37", "%D", LocalTime(2037, 1, 2)},
      {"two-digit year from 38", "01/02/38", "%D", LocalTime(1938, 1, 2)},
      {"date order for %x", "11/23/99", "%x", LocalTime(1999, 11, 23)},
      {"digits without separators", "19991123", "%Y%m%d", LocalTime(1999, 11, 23)},
      {"missing fields keep 1 January 1970", "", "%Y-%m-%d", LocalTime(1970, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Fixed().ParseTime(c.text, c.format));
  }
}

TEST(FWStringConverter, ParseTimeByDateOrder) {
  // Without a format, the converter's "mdy" date order decides, so 11/23/1999 reads as 23
  // November.
  EXPECT_EQ(LocalTime(1999, 11, 23, 12, 34, 56), Fixed().ParseTime("11/23/1999 12:34:56"));
}

TEST(FWStringConverter, FormattedTimeParsesBack) {
  const char* formats[] = {"%b %d, %Y, %H:%M:%S", "%Y-%m-%d %H:%M:%S", "%d %B %Y %T"};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    // 29 March 2020 is the last Sunday of March, when the TZ rule moves 02:00 forward to 03:00.
    // 03:00:01 is therefore one second into summer time. Each round trip only holds if FormatTime
    // and ParseTime use the same local clock.
    for (const int64_t time : {kSummer2000, kRfcExample, LocalTime(2020, 3, 29, 3, 0, 1)}) {
      EXPECT_EQ(time, Fixed().ParseTime(Fixed().FormatTime(time, format), format));
    }
  }
}

TEST(FWStringConverter, LocaleModeInTheUtf8Locale) {
  // LC_ALL is set only while the converter is built, so the converter must capture its locale data
  // at construction. Unsetting it afterwards shows that later calls no longer depend on the
  // environment.
  setenv("LC_ALL", "C.UTF-8", 1);
  const FWStringConverter converter(FWStringConverter::Mode::Locale);
  unsetenv("LC_ALL");
  EXPECT_EQ(FWStringConverter::Mode::Locale, converter.GetMode());
  EXPECT_EQ(".", converter.GetDecimalPoint());
  EXPECT_EQ("mdy", converter.GetDateOrder());
  EXPECT_EQ("January", converter.MonthName(0, true));
  // A locale-mode converter still formats against the process TZ, giving the same +0100 offset as
  // fixed mode.
  EXPECT_EQ("1970-01-01 01:00 +0100", converter.FormatTime(kEpoch, "%Y-%m-%d %H:%M %O"));
}
