#pragma once
// ValidatorText: the text operations of list reading, working on views into
// one decoded list so that a list of a million lines is read without an
// allocation per line. Each function answers exactly what the FWStringUtils
// function it names answers; the FWStringUtils functions remain the reference.
//
// Free functions without shared state; reentrant.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ValidatorText {

// The end of the line that starts at start, as FWStringUtils::SplitQuoted(text,
// '\n') splits a text into lines (an LF inside double quotes does not end a
// line; quotes are kept): the position of its LF, or the end of the text.
// quotes: whether the text may hold a double quote at all; false makes the
// search a plain one.
size_t LineEnd(std::string_view text, size_t start, bool quotes);

// Whether the text holds a double quote.
bool HasQuote(std::string_view text);

// The number of items of FWStringUtils::SplitQuoted(line, separator), for a
// separator other than LF.
size_t CountFields(std::string_view line, char separator);

// The items of FWStringUtils::SplitQuoted(line, separator) before they are
// unquoted, as views into the line; fields is cleared and refilled with at
// most limit items (the first ones).
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields,
                 size_t limit = SIZE_MAX);

// The line of a text without double quotes that starts at position, split
// into all its fields at separator (not LF) as SplitFields splits it: fields
// is cleared and refilled, and position moves past the line's LF, or to the
// end. It looks at eight bytes at a time, and so reads a list's lines a few
// times faster than finding their ends and splitting them one by one.
void SplitUnquotedLine(std::string_view text, size_t& position, char separator,
                       std::vector<std::string_view>& fields);

// FWStringUtils::UnquoteField(field): the field itself when it has no double
// quote, else its unquoted form written into buffer.
std::string_view UnquoteField(std::string_view field, std::string& buffer);

// Appends FWStringUtils::CsvQuote(field, separator), or the field unchanged for
// the separator LF, as FWStringUtils::JoinCsv joins.
void AppendCsvField(std::string& out, std::string_view field, char separator);

// Appends the field as a cell of tab-separated text for a spreadsheet: as it
// is, or, when it holds a TAB, a line break or a double quote, in double
// quotes with each of its own double quotes doubled.
void AppendTableField(std::string& out, std::string_view field);

// Whether FWStringUtils::JoinCsv writes the field as it is: it holds no double
// quote, separator, control character or byte of 0x80 or more.
bool IsPlainCsvField(std::string_view field, char separator);

// Whether the line is not empty and JoinCsv(SplitQuoted(line, separator),
// separator) gives the line itself, because apart from separators it holds no
// double quote, control character or byte of 0x80 or more.
bool IsPlainCsvLine(std::string_view line, char separator);

// FWStringUtils::NormalizeLineBreaks done in place: CR LF and lone CR become LF.
void NormalizeLineBreaksInPlace(std::string& text);

// The text read as an unsigned decimal number by the C library's rules
// (leading white space, an optional sign, the leading digits; 0 without
// digits) with the 32-bit range: a value beyond it saturates, a negative one
// wraps around.
uint32_t ParseUnsigned(std::string_view text);

}  // namespace ValidatorText
