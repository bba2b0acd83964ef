/*
 * Checks the country table built into the program and what is built from it: the raw CSV text, the
 * three maps loaded from its rows, the row filter of AddRows, and NormalizeCountryCode, which
 * turns a two- or three-letter code, a number or a name into a two-letter code. The table is
 * loaded once for the suite because the map and normalisation tests read the shared table.
 */
#include <gtest/gtest.h>

#include <string>

#include "FWStringUtils.h"
#include "ValidatorCountries.h"

namespace {

class ValidatorCountriesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { LoadCountryTable(); }
};

}  // namespace

TEST_F(ValidatorCountriesTest, EmbeddedTableIsUtf8CsvWithCrLfAndAllRows) {
  std::string_view table = ValidatorEmbeddedCountryTable();
  ASSERT_TRUE(table.starts_with("iso2,iso3,isonum,country\r\n"));
  EXPECT_TRUE(table.ends_with("ZW,ZWE,716,Zimbabwe\r\n"));
  EXPECT_EQ(FWStringUtils::IsAscii(table), false);
  EXPECT_GT(FWStringUtils::Utf16Length(table), 0u) << "valid UTF-8";
  EXPECT_EQ(std::string_view::npos, FWStringUtils::NormalizeLineBreaks(table).find("\r"));
  // Every line ends with CR LF: the header and 257 rows.
  std::string text(table);
  // ReplaceAll returns how many pairs it removed; with no LF left afterwards, no line ends in a
  // bare LF.
  EXPECT_EQ(258u, FWStringUtils::ReplaceAll(text, "\r\n", ""));
  EXPECT_EQ(std::string::npos, text.find('\n'));
  EXPECT_NE(std::string_view::npos, table.find("\r\nAX,ALA,248,\xC3\x85land Islands\r\n"));
  EXPECT_NE(std::string_view::npos, table.find("\r\nRE,REU,638,R\xC3\xA9union\r\n"));
}

TEST_F(ValidatorCountriesTest, TellingRowsOfTheTable) {
  std::string_view table = ValidatorEmbeddedCountryTable();
  for (const char* row :
       {",,,Abkhazia", ",,,Kosovo", ",,,Nagorno-Karabakh", ",,,Northern Cyprus", ",,,Puntland",
        ",,,South Ossetia", ",,,Transdniestria", "SS,SSD,,South Sudan",
        "CD,ZAR,180,Congo (Kinshasa)", "SD,SDN,736,Sudan", "AN,ANT,530,Netherlands Antilles",
        "BQ,BES,535,Bonaire", "BQ,BES,535,Saba", "KR,KOR,418,South Korea", "LA,LAO,418,Laos",
        "HM,HMD,334,Heard Island & McDonald Island"}) {
    SCOPED_TRACE(row);
    // The LF before and the CR LF after let each entry match only a whole row. These rows lack
    // codes or a number, or share a code or number, which is why the loaded maps hold fewer keys
    // than the table has rows.
    EXPECT_NE(std::string_view::npos, table.find("\n" + std::string(row) + "\r\n"));
  }
}

TEST_F(ValidatorCountriesTest, LoadedMapsHoldThe249UsableRows) {
  const ValidatorCountryTable& countries = ValidatorCountries();
  // 249 rows; Bonaire and Saba share BES and 535, South Korea and Laos 418.
  EXPECT_EQ(249u, countries.countryByName.size());
  EXPECT_EQ(248u, countries.countryByIso3.size());
  EXPECT_EQ(247u, countries.countryByNumber.size());
  EXPECT_EQ("KR", countries.countryByNumber.at(418));
  EXPECT_EQ("CD", countries.countryByIso3.at("ZAR"));
  EXPECT_EQ(0u, countries.countryByName.count("South Sudan"));
  EXPECT_EQ(0u, countries.countryByName.count("Kosovo"));
  EXPECT_EQ(0u, countries.countryByIso3.count("SSD"));
}

TEST_F(ValidatorCountriesTest, AddRowsSkipsUnusableLines) {
  ValidatorCountryTable table;
  // Skipped: the header, a line starting with // and an empty line. Refused: number 0 or 1000, an
  // empty name, a one-letter code and a fifth field. Quotes are removed and 040 reads as 40.
  table.AddRows(
      "iso2,iso3,isonum,country\n"
      "// DE,DEU,276,Commented\r\n"
      "\r\n"
      "DE,DEU,276,Germany\r"
      "XX,XXX,0,Zero Number\r\n"
      "YY,YYY,1000,Big Number\r\n"
      "ZZ,ZZZ,5,\r\n"
      "Z,ZZZ,5,Short Code\r\n"
      "QQ,QQQ,7,Too,Many\r\n"
      "AT,AUT,040,Austria\r\n"
      "\"CH\",CHE,756,\"Switzerland\"\r\n"
      "GB,GBR,826,Germany\r\n");
  // The lone CR after Germany must end that row, since DEU is expected in the map while XXX is
  // not.
  EXPECT_EQ((std::map<std::string, std::string, std::less<>>{
                {"AUT", "AT"}, {"CHE", "CH"}, {"DEU", "DE"}, {"GBR", "GB"}}),
            table.countryByIso3);
  EXPECT_EQ((std::map<uint32_t, std::string>{{40, "AT"}, {276, "DE"}, {756, "CH"}, {826, "GB"}}),
            table.countryByNumber);
  // Names are kept upper-case, and the GB row named Germany replaces DE under that name.
  EXPECT_EQ(3u, table.countryByName.size());
  EXPECT_EQ("GB", table.countryByName.at("GERMANY")) << "a later row overwrites";
}

TEST_F(ValidatorCountriesTest, NormalizeCountryCode) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Unknown two-letter codes pass through upper-cased, and uk gives GB. Three digits may have
  // leading zeros but four may not. A leading space or trailing letters after the digits still
  // resolve. Names match in any ASCII case, but the upper-case form with a non-ASCII capital finds
  // nothing.
  const Case cases[] = {
      {"de", "DE"},
      {"uk", "GB"},
      {"UK", "GB"},
      {"xx", "XX"},
      {"DEU", "DE"},
      {"deu", "DE"},
      {"276", "DE"},
      {"0276", ""},
      {"germany", "DE"},
      {"GERMANY", "DE"},
      {"Germany", "DE"},
      {"Deutschland", ""},
      {"418", "KR"},
      {"410", ""},
      {"040", "AT"},
      {"000", ""},
      {"", ""},
      {"D", ""},
      {"Afganistan", "AF"},
      {"r\xC3\xA9union", "RE"},
      {"R\xC3\x89UNION", ""},
      {"R\xC3\xA9union", "RE"},
      {"Congo (Kinshasa)", "CD"},
      {"12x", "DZ"},
      {"ZAR", "CD"},
      {" 40", "AT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, NormalizeCountryCode(c.text));
  }
}
