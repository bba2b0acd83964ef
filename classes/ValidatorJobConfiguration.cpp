// ValidatorListLayout: the job configuration text ("#S1#" format) written
// from a layout, and a job configuration file read back into one.

#include "ValidatorListLayout.h"
#include "ValidatorText.h"

using FWStringUtils::Format;

// Lines are written in a fixed order. A value never set is written behind '#' with its default,
// which LoadJobConfiguration skips as a comment line.
std::string ValidatorListLayout::JobConfiguration() const {
  if (!analysed) return "no file loaded";
  std::string text = "#S1#\n";
  if (!fileType.empty()) text += "FileType=\"" + fileType + "\"\n";
  // A charCount of 0 for a non-empty file means the decoded text was not valid UTF-8.
  if (charCount == 0 && byteCount > 0) {
    text += "CharsetMessage=\"file contains non-Unicode characters\"\n";
  }
  if (lineBreak == "\n") {
    text += "LineBreak=\"Unix\"\n";
  } else if (lineBreak == "\r\n") {
    text += "LineBreak=\"DOS\"\n";
  } else {
    text += "LineBreak=\"Mac\"\n";
  }
  text += header ? "Header=\"true\"\n" : "Header=\"false\"\n";
  text += Format("ByteCount=\"%llu\"\n", static_cast<unsigned long long>(byteCount));
  text += Format("CharCount=\"%llu\"\n", static_cast<unsigned long long>(charCount));
  text += Format("LineCount=\"%lld\"\n", static_cast<long long>(lineCount));
  text += countryCode.empty() ? "#CountryCode=\"US\"\n" : "CountryCode=\"" + countryCode + "\"\n";
  text += locale.empty() ? "#Locale=\"en\"\n" : "Locale=\"" + locale + "\"\n";
  text += mode.empty() ? "#Mode=\"e\"\n" : "Mode=\"" + mode + "\"\n";
  if (separator == ' ') {
    text += "Separator=\" \"\n";
  } else if (separator == '\t') {
    // The tab is written as "<TAB>", which LoadJobConfiguration turns back into '\t'.
    text += "Separator=\"<TAB>\"\n";
  } else if (separator != 0) {
    text += "Separator=\"";
    text += separator;
    text += "\"\n";
  } else {
    text += "#Separator=\",\"\n";
  }
  // Columns are written 1-based. For example, phoneColumn 0 gives PhoneColumn="1", and a versioned
  // load turns it back into 0.
  text += phoneColumn != -1 ? Format("PhoneColumn=\"%d\"\n", phoneColumn + 1)
                            : Format("#PhoneColumn=\"%d\"\n", 0);
  text += countryCodeColumn != -1 ? Format("CountryCodeColumn=\"%d\"\n", countryCodeColumn + 1)
                                  : Format("#CountryCodeColumn=\"%d\"\n", -1);
  text += localeColumn != -1 ? Format("LocaleColumn=\"%d\"\n", localeColumn + 1)
                             : Format("#LocaleColumn=\"%d\"\n", -1);
  return text;
}

bool ValidatorListLayout::LoadJobConfiguration(const std::string& path) {
  std::string content = ReadListFile(path);
  // Returns before any field is touched, so an empty or unreadable file leaves the layout
  // unchanged.
  if (content.empty()) return false;
  // The "#S1#" marker may appear anywhere in the file, not only on its first line.
  bool versioned = content.find("#S1#\n") != std::string::npos;
  analysed = true;
  // The phone column defaults to the first one, so a file that names no column still reads numbers
  // from column 0.
  phoneColumn = 0;
  countryCodeColumn = -1;
  localeColumn = -1;

  // Columns count from 1 in a versioned file and from 0 in an older one; 0
  // means the first column in both.
  auto column = [versioned](const std::string& value) {
    uint32_t n = ValidatorText::ParseUnsigned(value);
    // For example, "3" gives column 2 in a versioned file and column 3 in an older one; "0" gives
    // 0 in both.
    return static_cast<int32_t>(versioned && n != 0 ? n - 1 : n);
  };
  for (const std::string& line : FWStringUtils::Split(content, "\n")) {
    // This also skips the "#S1#" marker line.
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    std::string key = line.substr(0, equals);
    std::string value = FWStringUtils::Unquote(
        FWStringUtils::Trim(equals == std::string::npos ? line : line.substr(equals + 1)));
    // Keys matched by no branch are ignored, such as FileType and the counts JobConfiguration
    // writes.
    if (key == "CountryCode") {
      countryCode = value;
    } else if (key == "Header") {
      // Only "true" or "1" turns the header on.
      header = value == "true" || value == "1";
    } else if (key == "LineBreak") {
      lineBreak = value == "DOS" ? "\r\n" : value == "Mac" ? "\r" : "\n";
    } else if (key == "Locale") {
      locale = value;
    } else if (key == "Mode") {
      mode = value;
    } else if (key == "Separator") {
      // Only the first character of the value is kept; an empty value means one field per line.
      separator = value == "<TAB>" ? '\t' : value.empty() ? '\0' : value[0];
    } else if (key == "PhoneColumn") {
      phoneColumn = column(value);
    } else if (key == "CountryCodeColumn") {
      countryCodeColumn = column(value);
    } else if (key == "LocaleColumn") {
      localeColumn = column(value);
    }
  }
  return true;
}
