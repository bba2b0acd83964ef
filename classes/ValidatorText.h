#pragma once
// ValidatorText: the text operations of list reading, working on views into
// one decoded list so that a list of a million lines is read without an
// allocation per line. Each function answers exactly what the FWStringUtils
// function it names answers; the FWStringUtils functions remain the reference.
//
// Free functions and a cursor class without shared state; reentrant.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ValidatorText {

// The lines of a text as FWStringUtils::SplitQuoted(text, '\n') gives them (an
// LF inside double quotes does not end a line, quotes are kept) without the
// empty lines at the end. The cursor views the text, which must outlive it.
class Lines {
 public:
  explicit Lines(std::string_view text);

  size_t Count() const { return count; }
  // The next line; false after the last.
  bool Next(std::string_view& line);

 private:
  // The end of the line starting at start: the first LF outside quotes, or
  // the end of the text.
  size_t LineEnd(size_t start) const;

  std::string_view text;
  size_t count = 0;
  size_t position = 0;
  size_t delivered = 0;
};

// The number of items of FWStringUtils::SplitQuoted(line, separator), for a
// separator other than LF.
size_t CountFields(std::string_view line, char separator);

// The items of FWStringUtils::SplitQuoted(line, separator) before they are
// unquoted, as views into the line; fields is cleared and refilled.
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields);

// FWStringUtils::UnquoteField(field), written into out.
void UnquoteField(std::string_view field, std::string& out);

// Appends FWStringUtils::CsvQuote(field, separator), or the field unchanged for
// the separator LF, as FWStringUtils::JoinCsv joins.
void AppendCsvField(std::string& out, std::string_view field, char separator);

// FWStringUtils::NormalizeLineBreaks done in place: CR LF and lone CR become LF.
void NormalizeLineBreaksInPlace(std::string& text);

// The text read as an unsigned decimal number by the C library's rules
// (leading white space, an optional sign, the leading digits; 0 without
// digits) with the 32-bit range: a value beyond it saturates, a negative one
// wraps around.
uint32_t ParseUnsigned(std::string_view text);

}  // namespace ValidatorText
