#pragma once
// FWStringConverter: turns numbers and times into text and back, either in
// fixed mode (the classic "C" conventions, for files and the log) or in locale
// mode (the user's locale, for texts shown to the user).
//
// A converter is immutable after construction except for its date-and-time
// format, which is set at start-up before other threads exist; all const
// operations may then be used from any thread. Two process-wide converters,
// Default() and UserLocale(), are created on first use and live until exit.

#include <locale.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class FWStringConverter {
 public:
  enum class Mode { Fixed, Locale };

  explicit FWStringConverter(Mode mode);
  virtual ~FWStringConverter();
  FWStringConverter(const FWStringConverter&) = delete;
  FWStringConverter& operator=(const FWStringConverter&) = delete;

  // The fixed-mode converter used by the log and the expression language.
  static FWStringConverter& Default();
  // The locale-mode converter used for the LocalTime variable.
  static FWStringConverter& UserLocale();

  Mode GetMode() const { return mode; }
  const std::string& GetDecimalPoint() const { return decimalPoint; }
  const std::string& GetDateTimeFormat() const { return dateTimeFormat; }
  void SetDateTimeFormat(const std::string& format) { dateTimeFormat = format; }
  // "mdy", "dmy" or "ymd".
  const std::string& GetDateOrder() const { return dateOrder; }
  // day 0 is Sunday; month 0 is January.
  const std::string& DayName(int day, bool full) const;
  const std::string& MonthName(int month, bool full) const;

  // The value in a base from 2 to 36 with the digits "0" to "9" and "A" to "Z";
  // a leading '-' for a negative value in base 10 (other bases write the value's
  // 64-bit two's complement). Any other base gives the empty text.
  std::string FormatInteger(int64_t value, int base = 10) const;
  // What strtol gives with this base: leading blanks skipped, stops at the
  // first byte that does not fit, 0 when there is no number.
  int64_t ParseInteger(std::string_view text, int base = 10) const;
  // "%.10g" with the converter's decimal point.
  std::string FormatDouble(double value) const;
  // What strtod gives with the converter's decimal point.
  double ParseDouble(std::string_view text) const;

  // time in seconds since 1970, broken down in local time or in UTC and
  // formatted with strftime conversions plus "%O", the offset from UTC as
  // "+hhmm". A negative time gives "<invalid>".
  std::string FormatTime(int64_t time, std::string_view format, bool utc = false) const;
  // FormatTime in local time with the date-and-time format.
  std::string FormatDateTime(int64_t time) const;
  // Reads a local time whose day, month and year come in the date order,
  // followed by hours, minutes, seconds and an optional "pm".
  int64_t ParseTime(std::string_view text) const;
  // The same with day, month and year in the order in which format uses them.
  int64_t ParseTime(std::string_view text, std::string_view format) const;

 private:
  // The text strftime gives for one conversion such as "%b", in UTF-8.
  std::string FormatConversion(const struct tm& brokenDown, std::string_view conversion) const;
  // Text in the locale's code set as UTF-8.
  std::string LocaleToUtf8(std::string text) const;
  // Walks pattern (letters d, m, y, H, M, S, p) over the digit runs of text.
  int64_t ParseByPattern(std::string_view text, std::string_view pattern) const;
  // Moves position past the words up to the next digit and answers true when
  // one of them names a month, which is stored in month.
  bool ReadMonthName(std::string_view text, size_t& position, int& month) const;
  // The month whose names begin with the same three letters as the word at
  // position in text, or -1.
  int MatchMonth(std::string_view text, size_t position) const;
  std::string FindDateOrder() const;

  Mode mode;
  locale_t locale;      // owned; the locale of the mode
  std::string codeSet;  // the locale's code set
  bool convertToUtf8;   // that code set is neither UTF-8 nor ASCII
  std::string decimalPoint;
  std::array<std::string, 7> dayNames;
  std::array<std::string, 7> fullDayNames;
  std::array<std::string, 12> monthNames;
  std::array<std::string, 12> fullMonthNames;
  std::string dateTimeFormat = "%c";
  std::string dateOrder;
};
