/*
 * Builds converters bound to one locale object. The constructor opens the locale for the mode,
 * falling back to "C", and reads its code set and decimal point. It then caches day and month
 * names through strftime_l and works out the date order by parsing a known date written with "%x".
 * Formatting goes through FormatConversion, which runs strftime_l one conversion at a time and
 * recodes the result to UTF-8 when the code set is neither UTF-8 nor ASCII. Parsing ignores the
 * locale's patterns: ParseByPattern walks a letter pattern over runs of digits and month names and
 * hands the fields to mktime.
 */
#include "FWStringConverter.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "FWException.h"
#include "FWStringUtils.h"

namespace {

// Digit values 0 to 35 index this text, so base 16 writes "A" to "F" and base 36 reaches "Z".
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The offset of standard time from UTC in minutes, read once after tzset has
// taken the time-zone settings from the environment.
int StandardOffsetMinutes() {
  // The lambda runs once under the static initialiser's guard, so tzset and the read of the global
  // timezone happen only once. timezone counts seconds west of UTC, hence the sign flip: a zone
  // one hour east has timezone -3600 and gives 60.
  static const int minutes = [] {
    tzset();
    return static_cast<int>(-timezone / 60);
  }();
  return minutes;
}

// "%+03d%02d" of the hours and minutes of an offset; the sign is written for
// offsets below one hour as well.
std::string FormatOffset(int minutes) {
  // The sign is taken apart from the magnitude so that small negative offsets keep it: -90 gives
  // "-0130" and 30 gives "+0030".
  const char sign = minutes < 0 ? '-' : '+';
  const int magnitude = minutes < 0 ? -minutes : minutes;
  return FWStringUtils::Format("%c%02d%02d", sign, magnitude / 60, magnitude % 60);
}

// The length of the strftime conversion that starts with the '%' at start:
// flags, width, an 'E' or 'O' modifier and the conversion letter. "%O" itself
// is the offset conversion. 0 when the format ends before the letter.
size_t ConversionLength(std::string_view format, size_t start) {
  // Trace for "%-5Ed" at 0: i becomes 2 after the flag '-', 3 after the width digit, 4 after the
  // 'E', and the letter 'd' at 4 gives length 5. An 'O' right after '%' always ends the conversion
  // at two bytes.
  size_t i = start + 1;
  if (i < format.size() && format[i] == 'O') return 2;
  while (i < format.size() &&
         std::string_view("_-0^#+").find(format[i]) != std::string_view::npos) {
    ++i;
  }
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
  return i < format.size() ? i + 1 - start : 0;
}

// The bytes converted from codeSet to UTF-8; unchanged when that fails.
std::string CodeSetToUtf8(const std::string& bytes, const std::string& codeSet) {
  // iconv_open names the target first. A code set iconv does not know returns the bytes unchanged.
  const iconv_t descriptor = iconv_open("UTF-8", codeSet.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return bytes;
  // The output holds four bytes per input byte plus four. A conversion that runs out of room fails
  // in iconv, and the input then comes back unchanged.
  std::string output(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* out = output.data();
  size_t outLeft = output.size();
  // iconv advances both pointers and lowers both counts. On -1 (invalid, incomplete or no room)
  // the original bytes are returned, never a partial result.
  const size_t converted = iconv(descriptor, &in, &inLeft, &out, &outLeft);
  iconv_close(descriptor);
  if (converted == static_cast<size_t>(-1)) return bytes;
  // outLeft is the unused room, so the size minus it is the converted length.
  output.resize(output.size() - outLeft);
  return output;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 character with this lead byte; 1 for a stray byte.
size_t CharacterLength(char lead) {
  // Utf8SequenceLength answers 0 for bytes that cannot lead a sequence. Mapping that to 1 lets
  // callers step over them one byte at a time instead of stalling.
  const int length = FWStringUtils::Utf8SequenceLength(static_cast<unsigned char>(lead));
  return length > 0 ? static_cast<size_t>(length) : 1;
}

// The first up to three letters of the word at position.
std::string FirstLetters(std::string_view text, size_t position) {
  // Letters are counted as characters, not bytes, so a word whose letters take two bytes each
  // yields up to six bytes.
  size_t end = position;
  for (int letters = 0; letters < 3 && end < text.size() && FWStringUtils::IsAlphaAt(text, end);
       ++letters) {
    end += CharacterLength(text[end]);
  }
  return std::string(text.substr(position, end - position));
}

}  // namespace

// Locale mode asks newlocale for "", the environment's settings. When that cannot be opened, "C"
// is tried instead, and FW_CHECK stops the program if even that fails.
FWStringConverter::FWStringConverter(Mode mode)
    : mode(mode),
      locale(newlocale(LC_ALL_MASK, mode == Mode::Fixed ? "C" : "", static_cast<locale_t>(0))) {
  if (locale == static_cast<locale_t>(0)) {
    locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }
  FW_CHECK(locale != static_cast<locale_t>(0));
  // Reads the standard offset now, so tzset runs during construction rather than on the first
  // FormatTime call.
  StandardOffsetMinutes();
  codeSet = nl_langinfo_l(CODESET, locale);
  // ANSI_X3.4-1968 is ASCII's code set name. ASCII is a subset of UTF-8, so neither needs iconv.
  convertToUtf8 = codeSet != "UTF-8" && codeSet != "ANSI_X3.4-1968";
  decimalPoint = LocaleToUtf8(nl_langinfo_l(RADIXCHAR, locale));

  // "%a" and "%A" read only tm_wday, and "%b" and "%B" read only tm_mon, so one zeroed tm per loop
  // is enough.
  struct tm day = {};
  for (int i = 0; i < 7; ++i) {
    day.tm_wday = i;
    dayNames[i] = FormatConversion(day, "%a");
    fullDayNames[i] = FormatConversion(day, "%A");
  }
  struct tm month = {};
  for (int i = 0; i < 12; ++i) {
    month.tm_mon = i;
    monthNames[i] = FormatConversion(month, "%b");
    fullMonthNames[i] = FormatConversion(month, "%B");
  }
  // Must come after the month names are filled: FindDateOrder parses the "%x" text with
  // ParseByPattern, which matches month names.
  dateOrder = FindDateOrder();
}

// Default() and UserLocale() are function statics, so their locale objects are freed only at exit.
FWStringConverter::~FWStringConverter() { freelocale(locale); }

std::string FWStringConverter::LocaleToUtf8(std::string text) const {
  return convertToUtf8 ? CodeSetToUtf8(text, codeSet) : text;
}

FWStringConverter& FWStringConverter::Default() {
  static FWStringConverter converter(Mode::Fixed);
  return converter;
}

FWStringConverter& FWStringConverter::UserLocale() {
  static FWStringConverter converter(Mode::Locale);
  return converter;
}

const std::string& FWStringConverter::DayName(int day, bool full) const {
  // The double modulo maps any int into 0..6: -1 gives Saturday and 7 gives Sunday.
  const int index = ((day % 7) + 7) % 7;
  return full ? fullDayNames[index] : dayNames[index];
}

const std::string& FWStringConverter::MonthName(int month, bool full) const {
  // -1 gives December (11) and 12 gives January (0).
  const int index = ((month % 12) + 12) % 12;
  return full ? fullMonthNames[index] : monthNames[index];
}

std::string FWStringConverter::FormatInteger(int64_t value, int base) const {
  if (base < 2 || base > 36) return std::string();
  // Only base 10 gets a sign. In other bases the cast keeps the two's complement bits, so -1 in
  // base 16 is "FFFFFFFFFFFFFFFF".
  const bool negative = value < 0 && base == 10;
  uint64_t magnitude = static_cast<uint64_t>(value);
  // Unsigned negation is defined even for INT64_MIN, whose magnitude 9223372036854775808 fits a
  // uint64_t.
  if (negative) magnitude = 0 - magnitude;
  std::string reversed;
  // The do-while loop writes "0" for zero. Digits come least significant first and are reversed at
  // the end: 26 in base 16 collects 'A' (26 % 16 = 10) and then '1', giving "1A".
  do {
    reversed += kDigits[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude != 0);
  if (negative) reversed += '-';
  return std::string(reversed.rbegin(), reversed.rend());
}

int64_t FWStringConverter::ParseInteger(std::string_view text, int base) const {
  // strtol needs a terminated string, which a string_view does not give.
  const std::string terminated(text);
  return std::strtol(terminated.c_str(), nullptr, base);
}

std::string FWStringConverter::FormatDouble(double value) const {
  char buffer[64];
  // uselocale switches only the calling thread's locale, so snprintf writes this converter's
  // decimal point without affecting other threads. The previous locale is restored straight after.
  const locale_t previous = uselocale(locale);
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  uselocale(previous);
  return LocaleToUtf8(buffer);
}

double FWStringConverter::ParseDouble(std::string_view text) const {
  const std::string terminated(text);
  // strtod_l takes the decimal point from the converter's locale, not the global one.
  return strtod_l(terminated.c_str(), nullptr, locale);
}

std::string FWStringConverter::FormatConversion(const struct tm& brokenDown,
                                                std::string_view conversion) const {
  // The leading blank tells an empty conversion from a buffer that is too small.
  const std::string format = " " + std::string(conversion);
  // strftime answers 0 both when the result does not fit and when it is empty. The blank makes
  // every fitting result at least one byte long, so 0 means the buffer is too small. The buffer
  // then doubles from 256 up to 65536 bytes before giving up with an empty text.
  for (size_t size = 256; size <= 65536; size *= 2) {
    std::vector<char> buffer(size);
    const size_t length = strftime_l(buffer.data(), size, format.c_str(), &brokenDown, locale);
    if (length > 0) {
      // Skips the leading blank, so the length - 1 bytes after it are the conversion's own.
      return LocaleToUtf8(std::string(buffer.data() + 1, length - 1));
    }
  }
  return std::string();
}

std::string FWStringConverter::FormatTime(int64_t time, std::string_view format, bool utc) const {
  if (time < 0) return "<invalid>";
  const int standardOffset = StandardOffsetMinutes();
  const time_t seconds = static_cast<time_t>(time);
  struct tm brokenDown = {};
  if ((utc ? gmtime_r(&seconds, &brokenDown) : localtime_r(&seconds, &brokenDown)) == nullptr) {
    return "<invalid>";
  }
  std::string result;
  size_t i = 0;
  // Literal text between conversions is copied unchanged. Each '%' is measured by
  // ConversionLength, and the whole conversion, flags and modifiers included, goes to strftime on
  // its own.
  while (i < format.size()) {
    const size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      result += format.substr(i);
      break;
    }
    result += format.substr(i, percent - i);
    const size_t length = ConversionLength(format, percent);
    // A format that ends inside a conversion, such as "abc%-", keeps its tail as written.
    if (length == 0) {
      result += format.substr(percent);
      break;
    }
    const std::string_view conversion = format.substr(percent, length);
    if (conversion == "%O") {
      // The offset is the standard offset plus 60 minutes while daylight saving applies, so a zone
      // at +0100 prints "+0200" in summer. UTC always prints "+0000".
      result += FormatOffset(utc ? 0 : standardOffset + (brokenDown.tm_isdst > 0 ? 60 : 0));
    } else if (conversion == "%%") {
      result += '%';
    } else {
      result += FormatConversion(brokenDown, conversion);
    }
    i = percent + length;
  }
  return result;
}

std::string FWStringConverter::FormatDateTime(int64_t time) const {
  return FormatTime(time, dateTimeFormat);
}

int64_t FWStringConverter::ParseTime(std::string_view text) const {
  // The date letters come first and the time letters last, for example "dmyHMSp" in a day-first
  // locale.
  return ParseByPattern(text, dateOrder + "HMSp");
}

int64_t FWStringConverter::ParseTime(std::string_view text, std::string_view format) const {
  // Date letters in the order of first use, without duplicates: "%d.%m.%Y %H:%M" gives "dmy", to
  // which "HMSp" is then appended.
  std::string order;
  const auto add = [&order](std::string_view letters) {
    for (const char letter : letters) {
      if (order.find(letter) == std::string::npos) order += letter;
    }
  };
  for (size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
    const size_t length = ConversionLength(format, i);
    if (length == 0) break;
    switch (format[i + length - 1]) {
      case 'd':
      case 'e':
        add("d");
        break;
      case 'm':
      case 'b':
      case 'B':
      case 'h':
        add("m");
        break;
      case 'y':
      case 'Y':
        add("y");
        break;
      case 'x':
      case 'c':
        // "%x" and "%c" write the locale's own date form, so the detected date order is added in
        // their place.
        add(dateOrder);
        break;
      case 'D':
        add("mdy");
        break;
      case 'F':
        add("ymd");
        break;
      default:
        break;
    }
    // Moves past the whole conversion, so the second '%' of "%%" is not read as the start of
    // another.
    i += length;
  }
  return ParseByPattern(text, order + "HMSp");
}

bool FWStringConverter::ReadMonthName(std::string_view text, size_t& position, int& month) const {
  // Skips non-letters and words that name no month, but stops at the first digit so that a numeric
  // month is left for the caller.
  while (position < text.size() && !IsDigit(text[position])) {
    if (!FWStringUtils::IsAlphaAt(text, position)) {
      ++position;
      continue;
    }
    const int named = MatchMonth(text, position);
    // The whole word is consumed even though only its first three letters were compared.
    while (position < text.size() && FWStringUtils::IsAlphaAt(text, position)) {
      position += CharacterLength(text[position]);
    }
    if (named >= 0) {
      month = named;
      return true;
    }
  }
  return false;
}

int FWStringConverter::MatchMonth(std::string_view text, size_t position) const {
  // Case-folded first three letters are compared, so "SEPT", "sep" and "September" all match
  // September. Abbreviations are tried before full names.
  const std::string letters = FirstLetters(text, position);
  if (letters.empty()) return -1;
  for (const auto* names : {&monthNames, &fullMonthNames}) {
    for (int month = 0; month < 12; ++month) {
      if (FWStringUtils::EqualsFolded(letters, FirstLetters((*names)[month], 0))) return month;
    }
  }
  return -1;
}

int64_t FWStringConverter::ParseByPattern(std::string_view text, std::string_view pattern) const {
  // Fields the text does not give keep these defaults: 1 January 1970 at midnight. tm_isdst -1
  // lets mktime decide whether daylight saving applies.
  struct tm brokenDown = {};
  brokenDown.tm_mday = 1;
  brokenDown.tm_year = 70;
  brokenDown.tm_isdst = -1;
  size_t position = 0;
  for (const char letter : pattern) {
    if (letter == 'p') {
      // 'p' only looks for a 'p' or 'P' anywhere after the current position, and then moves to the
      // afternoon: "11 pm" becomes 23, while 12 stays 12.
      if (text.find_first_of("pP", position) != std::string_view::npos && brokenDown.tm_hour < 12) {
        brokenDown.tm_hour += 12;
      }
      continue;
    }
    // A month may be given as a name. When none is found before the next digit, position has still
    // moved past the words, and a number is read instead.
    if (letter == 'm' && ReadMonthName(text, position, brokenDown.tm_mon)) continue;
    while (position < text.size() && !IsDigit(text[position])) ++position;
    // A field with no digits left keeps its default.
    if (position == text.size()) continue;
    // Years take up to four digits and all other fields two, so "20240315" with "ymd" reads 2024,
    // 03 and 15.
    const size_t maximumDigits = letter == 'y' ? 4 : 2;
    size_t digits = 0;
    int value = 0;
    while (digits < maximumDigits && position < text.size() && IsDigit(text[position])) {
      value = value * 10 + (text[position] - '0');
      ++position;
      ++digits;
    }
    switch (letter) {
      case 'd':
        brokenDown.tm_mday = value;
        break;
      case 'm':
        brokenDown.tm_mon = value - 1;
        break;
      case 'y':
        // Two-digit years below 38 are taken as 20xx and the rest as 19xx: "23" gives 2023 and
        // "99" gives 1999.
        if (digits <= 2) value += value < 38 ? 2000 : 1900;
        brokenDown.tm_year = value - 1900;
        break;
      case 'H':
        brokenDown.tm_hour = value;
        break;
      case 'M':
        brokenDown.tm_min = value;
        break;
      case 'S':
        brokenDown.tm_sec = value;
        break;
      default:
        break;
    }
  }
  // mktime reads the fields as local time and normalises out-of-range values. It answers -1 when
  // the time cannot be represented.
  return static_cast<int64_t>(mktime(&brokenDown));
}

std::string FWStringConverter::FindDateOrder() const {
  // 23 November 1999 has day, month and year 23, 11 and 99, all different, so only the right order
  // parses back to the same time.
  struct tm fixedDate = {};
  fixedDate.tm_year = 99;
  fixedDate.tm_mon = 10;
  fixedDate.tm_mday = 23;
  fixedDate.tm_isdst = -1;
  const int64_t expected = static_cast<int64_t>(mktime(&fixedDate));
  const std::string text = FormatConversion(fixedDate, "%x");
  // Each candidate order is tried on the locale's "%x" text. When none matches, the order falls
  // back to month first.
  for (const char* order : {"mdy", "dmy", "ymd"}) {
    if (ParseByPattern(text, std::string(order) + "HMSp") == expected) return order;
  }
  return "mdy";
}
