/*
 * Tests the user preferences object and the file-backed holder that loads it. The tests cover
 * where the ini file lives, how the preferences class and its eighteen members are registered for
 * reflection, and which defaults the object takes from the environment. They also cover how
 * loading, changing through BeginChange and Save round-trip through the file. The fixture points
 * HOME and XDG_CONFIG_HOME into a temporary folder and clears both proxy variables, so each test
 * starts from a known environment. Damaged files are expected to be renamed aside and replaced by
 * defaults, while files that cannot be read or written must stop the load or save and stay
 * untouched; those cases run as the user nobody so that file modes restrict access.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FWClass.h"
#include "FWException.h"
#include "FWFileTestSupport.h"
#include "FWStringConverter.h"
#include "FWUnprivilegedRun.h"
#include "ValidatorPreferences.h"
#include "ValidatorReflection.h"

namespace {

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::RunAsNobody;
using FWFileTestSupport::ScopedEnvironment;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// The exact bytes expected when every member equals its default: the version line, the section
// header and blank lines, with no key lines, since in these tests only members changed away from
// their defaults add lines.
constexpr const char* kDefaultFile = "FileVersion=3.0\n\n[ValidatorPreferences]\n\n";
// A valid file that differs from the defaults in one width, used where a failed load or save must
// leave the file's bytes as they were.
constexpr const char* kWideWindowFile =
    "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormWidth=\"900\"\n";

// Registers the preferences class on first use only: the function-local static runs its
// initializer once per process, which matters because a second RegisterPreferencesClass throws
// FWEInternal.
void RegisterOnce() {
  static const bool registered = [] {
    RegisterPreferencesClass();
    return true;
  }();
  (void)registered;
}

// A user whose home and settings live in a temporary folder, without a proxy
// and without a desktop folder.
class ValidatorPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration must come first; a file naming a section whose class is not registered fails to
    // parse, as the damaged-file cases show.
    RegisterOnce();
    // The home folder is created without a Desktop subfolder, so the default FilePath stays empty
    // unless a test creates one.
    std::filesystem::create_directories(temp / "home");
    std::filesystem::create_directories(temp / "config/Tarnwick");
    // Computed after the environment members were constructed, so the path resolves under the
    // temporary config folder.
    path = PreferencesFilePath();
  }

  // The message of the FWEOperationFailed that loading the file throws.
  std::string LoadFailure() {
    // Constructing Preferences loads or creates the file; any exception other than
    // FWEOperationFailed propagates and fails the test.
    try {
      Preferences preferences(path);
    } catch (const FWEOperationFailed& e) {
      return e.GetMessage();
    }
    // Reached only when the constructor returned normally; the empty result then also mismatches
    // whatever message the caller expects.
    ADD_FAILURE() << "loaded";
    return {};
  }

  // The names in the preferences folder, sorted.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    // Used to prove that a failed load or save leaves no copy or extra file beside the preferences
    // file.
    for (const auto& entry : std::filesystem::directory_iterator(temp / "config/Tarnwick")) {
      names.push_back(entry.path().filename());
    }
    // Sorted so comparisons do not depend on directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Lets the user nobody reach the preferences folder and write in it.
  void OpenFoldersToNobody() {
    // Nobody needs execute permission on each parent folder to reach the file; 0755 grants it
    // without granting write.
    for (const std::string& folder : {temp.Path(), temp / "config"}) {
      ASSERT_EQ(0, chmod(folder.c_str(), 0755));
    }
    // 0777 lets nobody create and rename entries in the product folder; a test that must forbid
    // renaming tightens it to 0755 afterwards.
    ASSERT_EQ(0, chmod((temp / "config/Tarnwick").c_str(), 0777));
  }

  // Declared first, so it is constructed before and destroyed after the environment overrides that
  // point into it.
  TempFolder temp;
  ScopedEnvironment home{"HOME", temp / "home"};
  ScopedEnvironment config{"XDG_CONFIG_HOME", temp / "config"};
  // nullopt unsets the variable for the test's lifetime, so the proxy default never comes from the
  // machine running the tests.
  ScopedEnvironment proxy{"http_proxy", std::nullopt};
  ScopedEnvironment upperProxy{"HTTP_PROXY", std::nullopt};
  std::string path;
};

// ---- The file's place ----

TEST_F(ValidatorPreferencesTest, FileLivesInTheProductFolderOfTheSettings) {
  // The folder path ends with a separator; the file path adds the ini file name to it.
  EXPECT_EQ(temp / "config/Tarnwick/", PreferencesFolderPath());
  EXPECT_EQ(temp / "config/Tarnwick/Tarnwick.ini", PreferencesFilePath());

  // Without XDG_CONFIG_HOME the location falls back to .config under HOME; the scoped override
  // restores the variable when the test ends.
  ScopedEnvironment noConfig("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(temp / "home/.config/Tarnwick/Tarnwick.ini", PreferencesFilePath());
}

// ---- Registration ----

TEST_F(ValidatorPreferencesTest, RegistersTheClassWithItsMembers) {
  // The lowercase name still finds the class, so lookups ignore case, while the shorter name below
  // shows that a prefix does not match.
  FWClass* cls = FWClassRegistry::FindClass("validatorpreferences");
  ASSERT_NE(nullptr, cls);
  EXPECT_EQ(cls, ValidatorPreferences().GetClass());
  EXPECT_EQ("ValidatorPreferences", cls->name);
  EXPECT_EQ("FWObject", cls->baseName);
  EXPECT_EQ("Control Information", cls->description);
  EXPECT_EQ("", cls->caption);
  EXPECT_EQ(nullptr, FWClassRegistry::FindClass("ValidatorPreference"));
  ASSERT_NE(nullptr, cls->FindMember("mainformwidth"));
  EXPECT_EQ("MainFormWidth", cls->FindMember("mainformwidth")->name);

  struct Expected {
    const char* name;
    const char* typeName;
    const char* caption;
    const char* description;
  };
  const Expected expected[] = {
      {"CheckForUpdatesProxy", "FWString", "HTTP Proxy",
       "An HTTP proxy can be used to fetch Zentrix update information. Leave this setting empty "
       "when not using a proxy."},
      {"FilePath", "FWString", "", ""},
      {"RecentList1", "FWString", "", ""},
      {"RecentList2", "FWString", "", ""},
      {"RecentList3", "FWString", "", ""},
      {"RecentList4", "FWString", "", ""},
      {"RecentList5", "FWString", "", ""},
      {"RecentList6", "FWString", "", ""},
      {"RecentList7", "FWString", "", ""},
      {"RecentList8", "FWString", "", ""},
      {"SaveFolder", "FWString", "", ""},
      {"MainFormLeft", "FWInteger", "Control Information", ""},
      {"MainFormTop", "FWInteger", "Control Information", ""},
      {"MainFormHeight", "FWInteger", "Control Information", ""},
      {"MainFormWidth", "FWInteger", "Control Information", ""},
      {"ColumnWidths", "FWString", "Control Information", ""},
      {"State", "FWInteger", "Control Information", ""},
      {"TipIndex", "FWInteger", "Control Information", ""},
  };
  // Members are listed in registration order; the saved file follows another order, with
  // MainFormLeft written before RecentList1.
  ASSERT_EQ(std::size(expected), cls->GetMembers().size());
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const FWMember& member = *cls->GetMembers()[i];
    EXPECT_EQ(expected[i].name, member.name);
    EXPECT_EQ(expected[i].typeName, member.typeName);
    EXPECT_EQ(expected[i].caption, member.caption);
    EXPECT_EQ(expected[i].description, member.description);
    // Pins the storage value, non-null state, flag and owner that every registered member must
    // share.
    EXPECT_EQ(2, member.storage.GetValue());
    EXPECT_FALSE(member.storage.IsNull());
    EXPECT_FALSE(member.flag.GetValue());
    EXPECT_EQ(cls, member.owner);
  }
}

TEST_F(ValidatorPreferencesTest, RegisteringTwiceFailsAndKeepsTheFirstRegistration) {
  // Taken before the second attempt, so the class's identity can be compared afterwards.
  FWClass* first = FWClassRegistry::FindClass("ValidatorPreferences");
  try {
    RegisterPreferencesClass();
    FAIL() << "registered twice";
  } catch (const FWEInternal& e) {
    // A result of 0 means the message starts with the consistency-error prefix and source name;
    // the line number after the colon is left unchecked.
    EXPECT_EQ(0u,
              e.GetMessage().find("internal consistency error (classes\\ValidatorReflection.cpp:"))
        << e.GetMessage();
  }
  EXPECT_EQ(first, FWClassRegistry::FindClass("ValidatorPreferences"));
  // The failed call must neither replace the class nor add members to it.
  EXPECT_EQ(18u, first->GetMembers().size());
}

// ---- The object ----

TEST_F(ValidatorPreferencesTest, DefaultsComeFromTheSystem) {
  struct Case {
    const char* name;
    std::optional<std::string> httpProxy;
    std::optional<std::string> upperHttpProxy;
    bool desktop;
    std::string proxy;
    std::string filePath;
  };
  const Case cases[] = {
      {"Nothing", std::nullopt, std::nullopt, false, "", ""},
      {"LowerCaseProxy", "http://proxy.example:3128/", "http://other.example:1/", false,
       "proxy.example:3128", ""},
      {"UpperCaseProxy", "", "http://upper.example:8080", false, "upper.example:8080", ""},
      {"Desktop", std::nullopt, std::nullopt, true, "", temp / "home/Desktop/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment lower("http_proxy", c.httpProxy);
    ScopedEnvironment upper("HTTP_PROXY", c.upperHttpProxy);
    // The Desktop folder is created in the last case only and never removed, so earlier cases see
    // it absent.
    if (c.desktop) std::filesystem::create_directories(temp / "home/Desktop");
    // Built inside the loop, after this case's overrides, so its defaults reflect them.
    const ValidatorPreferences defaults;
    EXPECT_EQ(c.proxy, defaults.GetCheckForUpdatesProxy());
    EXPECT_EQ(c.filePath, defaults.GetFilePath());
    EXPECT_EQ(496, defaults.GetMainFormHeight().GetValue());
    EXPECT_EQ(640, defaults.GetMainFormWidth().GetValue());
    // State defaults to null, while TipIndex defaults to a non-null zero; the tip-index load test
    // relies on that zero.
    EXPECT_TRUE(defaults.GetState().IsNull());
    EXPECT_EQ(0, defaults.GetTipIndex().GetValue());
    EXPECT_FALSE(defaults.GetTipIndex().IsNull());
  }
}

TEST_F(ValidatorPreferencesTest, ComparesAndCopiesEveryField) {
  struct Case {
    const char* name;
    std::function<void(ValidatorPreferences&)> change;
  };
  // Each case moves exactly one field away from its default, so Equals and Assign must handle that
  // field. Zero for MainFormLeft and State differs from their null defaults, and a null
  // MainFormWidth differs from 640.
  const Case cases[] = {
      {"CheckForUpdatesProxy", [](auto& p) { p.SetCheckForUpdatesProxy("p:1"); }},
      {"FilePath", [](auto& p) { p.SetFilePath("/lists/"); }},
      {"RecentList1", [](auto& p) { p.AddRecentList("/lists/a.csv"); }},
      {"RecentList8", [](ValidatorPreferences& p) { p.SetRecentList<7>("/lists/h.csv"); }},
      {"SaveFolder", [](auto& p) { p.SetSaveFolder("/views/"); }},
      {"MainFormLeft", [](auto& p) { p.SetMainFormLeft(0); }},
      {"MainFormTop", [](auto& p) { p.SetMainFormTop(10); }},
      {"MainFormHeight", [](auto& p) { p.SetMainFormHeight(1); }},
      {"MainFormWidth", [](auto& p) { p.SetMainFormWidth(FWVariable<int>()); }},
      {"ColumnWidths",
       [](auto& p) {
         p.SetColumnWidthList({{"Result", 80}});
       }},
      {"State", [](auto& p) { p.SetState(0); }},
      {"TipIndex", [](auto& p) { p.SetTipIndex(5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorPreferences changed;
    c.change(changed);
    ValidatorPreferences copy;
    EXPECT_FALSE(copy.Equals(changed));
    copy.Assign(changed);
    EXPECT_TRUE(copy.Equals(changed));
    // Clone keeps the change, while NewInstance returns a default object whatever the source
    // holds.
    EXPECT_TRUE(changed.Clone()->Equals(changed));
    EXPECT_TRUE(changed.NewInstance()->Equals(ValidatorPreferences()));
  }
}

TEST_F(ValidatorPreferencesTest, RefusesObjectsOfAnotherClass) {
  ValidatorPreferences preferences;
  // An object of another class, used to check the class checks in Assign, Equals and CastFrom.
  const FWDummyClass other("Other");
  try {
    preferences.Assign(other);
    FAIL() << "assigned";
  } catch (const FWEBadCast& e) {
    EXPECT_EQ("Cannot cast to ValidatorPreferences", e.GetMessage());
  }
  EXPECT_THROW(preferences.Equals(other), FWEBadCast);
  // CastFrom reports a mismatch with nullptr, while Assign and Equals throw FWEBadCast.
  EXPECT_EQ(nullptr, preferences.CastFrom(static_cast<const FWObject*>(&other)));
  EXPECT_EQ(&preferences, preferences.CastFrom(static_cast<FWObject*>(&preferences)));
}

// ---- Loading and saving ----

TEST_F(ValidatorPreferencesTest, FirstStartWritesTheDefaults) {
  // With no file present, constructing the holder writes the defaults at once.
  Preferences preferences(path);
  EXPECT_EQ(kDefaultFile, ReadBytes(path));
  EXPECT_TRUE(preferences.Current().Equals(ValidatorPreferences()));
  EXPECT_EQ(640, preferences.Current().GetMainFormWidth().GetValue());
  EXPECT_EQ(496, preferences.Current().GetMainFormHeight().GetValue());
  // A fresh start leaves an update check pending.
  EXPECT_TRUE(preferences.updateCheckPending);
  EXPECT_FALSE(preferences.damagedFile.has_value());
  // The cursor stays browsing until BeginChange starts an edit.
  EXPECT_EQ(FWObjectCursor::kBrowsing, preferences.Cursor().GetState());
}

TEST_F(ValidatorPreferencesTest, FilesWithoutPreferencesAreReplacedByTheDefaults) {
  // Empty, comment-only and version-only content hold no section, and each is overwritten with the
  // defaults.
  for (const char* content : {"", "; nothing yet\n", "FileVersion=3.0\n"}) {
    SCOPED_TRACE(content);
    WriteBytes(path, content);
    Preferences preferences(path);
    EXPECT_EQ(kDefaultFile, ReadBytes(path));
  }
}

TEST_F(ValidatorPreferencesTest, LoadsTheFileAndSavesTheSizeInForceAtClosing) {
  WriteBytes(path, "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormWidth=\"800\"\n");
  Preferences preferences(path);
  EXPECT_EQ(800, preferences.Current().GetMainFormWidth().GetValue());
  // Keys missing from the file keep their defaults.
  EXPECT_EQ(496, preferences.Current().GetMainFormHeight().GetValue());

  ValidatorPreferences& changed = preferences.BeginChange();
  changed.SetMainFormWidth(1024);
  changed.SetMainFormHeight(700);
  // A second BeginChange during an edit returns the same pending object instead of starting over.
  EXPECT_EQ(&changed, &preferences.BeginChange());  // already changing
  // Save commits the pending object and writes it, after which the cursor is no longer editing.
  preferences.Save();
  EXPECT_EQ(
      "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormHeight=\"700\"\nMainFormWidth="
      "\"1024\"\n",
      ReadBytes(path));
  EXPECT_FALSE(preferences.Cursor().IsEditing());
}

TEST_F(ValidatorPreferencesTest, RecentListsAreNewestFirstWithoutRepeatsAndAtMostEight) {
  ValidatorPreferences preferences;
  EXPECT_TRUE(preferences.GetRecentLists().empty());
  // Ten additions, each going to the front. Adding /i pushes out /a, the ninth entry, because the
  // list keeps eight. The second /c moves to the front instead of repeating, giving c i h g f e d
  // b.
  for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i", "/c"}) {
    preferences.AddRecentList(path);
  }
  EXPECT_EQ(preferences.GetRecentLists(),
            (std::vector<std::string>{"/c", "/i", "/h", "/g", "/f", "/e", "/d", "/b"}));
  // SetRecentLists replaces the whole list, and the slots past its entries read as empty, as index
  // 2 shows.
  preferences.SetRecentLists({"/x", "/y"});
  EXPECT_EQ(preferences.GetRecentLists(), (std::vector<std::string>{"/x", "/y"}));
  EXPECT_EQ(std::string(preferences.GetRecentList<2>()), "");
}

TEST_F(ValidatorPreferencesTest, ColumnWidthsAreKeptByNameWhateverTheName) {
  // The second name holds a colon, quotes, equals, ampersand, semicolon, repeated blanks, a
  // newline, plus and percent, and it must survive the round trip through the file unchanged.
  const ValidatorPreferences::ColumnWidths widths = {
      {"Phone Number", 140}, {"List: Zoë \"Q1\" = a&b;  two  blanks\n+%", 75}};
  {
    // Scoped so the first holder is destroyed before the second loads the file.
    Preferences first(path);
    first.BeginChange().SetColumnWidthList(widths);
    first.Save();
  }
  Preferences second(path);
  EXPECT_EQ(second.Current().GetColumnWidthList(), widths);
  // No widths write no line.
  second.BeginChange().SetColumnWidthList({});
  second.Save();
  EXPECT_EQ(kDefaultFile, ReadBytes(path));

  // Pieces that are no name and width are left out.
  ValidatorPreferences preferences;
  // Pieces are separated by '&'. a=1 and g=20 are kept. b has no width, =3 has no name, c=0 and
  // d=-4 are not positive, e=x is not a number, and f=123456 is refused as too large. a%3Db is
  // percent-decoded to the name "a=b" with width 5.
  preferences.SetColumnWidths("a=1&b&=3&c=0&d=-4&e=x&f=123456&g=20&a%3Db=5");
  EXPECT_EQ(preferences.GetColumnWidthList(),
            (ValidatorPreferences::ColumnWidths{{"a", 1}, {"g", 20}, {"a=b", 5}}));
}

TEST_F(ValidatorPreferencesTest, AnOlderFileLoadsAndOnlyTheNewValuesThatAreSetAreWritten) {
  // A file of a version that knew neither recent lists, a save folder nor
  // the window's position.
  WriteBytes(path, "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormWidth=\"800\"\n");
  Preferences preferences(path);
  EXPECT_TRUE(preferences.Current().GetRecentLists().empty());
  EXPECT_EQ("", std::string(preferences.Current().GetSaveFolder()));
  // A member absent from the file keeps its default, which for the window position is null.
  EXPECT_TRUE(preferences.Current().GetMainFormLeft().IsNull());

  ValidatorPreferences& changed = preferences.BeginChange();
  changed.AddRecentList("/lists/old.csv");
  changed.AddRecentList("/lists/new.csv");
  changed.SetMainFormLeft(12);
  preferences.Save();
  // Besides the width already in the file, only the changed members appear, and the newest recent
  // list is written as RecentList1.
  EXPECT_EQ(
      "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormLeft=\"12\"\nMainFormWidth=\"800\"\n"
      "RecentList1=\"/lists/new.csv\"\nRecentList2=\"/lists/old.csv\"\n",
      ReadBytes(path));
  Preferences again(path);
  EXPECT_EQ(again.Current().GetRecentLists(),
            (std::vector<std::string>{"/lists/new.csv", "/lists/old.csv"}));
}

TEST_F(ValidatorPreferencesTest, ANonNumericTipIndexLoadsAsZeroAndIsNotWrittenAgain) {
  // This file has no blank lines around the header, and its tip index is not a number; both still
  // load.
  WriteBytes(path, "FileVersion=3.0\n[ValidatorPreferences]\nTipIndex=\"next\"\n");
  Preferences preferences(path);
  // The unparsable index becomes 0, equal to the default, so the save writes no TipIndex line.
  EXPECT_EQ(0, preferences.Current().GetTipIndex().GetValue());
  preferences.Save();
  EXPECT_EQ(kDefaultFile, ReadBytes(path));
}

TEST_F(ValidatorPreferencesTest, AProxyInTheFileOverridesTheSystemsUntilRemoved) {
  // Set before loading, so the file's value has to override it.
  ScopedEnvironment system("http_proxy", "http://system.example:3128");
  WriteBytes(path, "FileVersion=3.0\n[ValidatorPreferences]\nCheckForUpdatesProxy=\"mine:8080\"\n");
  EXPECT_EQ("mine:8080", Preferences(path).Current().GetCheckForUpdatesProxy());
  // Once the key is gone, the environment default returns, with its scheme stripped.
  WriteBytes(path, "FileVersion=3.0\n[ValidatorPreferences]\n");
  EXPECT_EQ("system.example:3128", Preferences(path).Current().GetCheckForUpdatesProxy());
}

// A file that is read but not understood is kept beside under another name,
// and the program goes on with the defaults.
TEST_F(ValidatorPreferencesTest, DamagedFilesAreKeptAsideAndTheDefaultsTakeTheirPlace) {
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  // A wrong version and binary content both fail the version check; an unknown section or a line
  // without '=' fails parsing, and the message quotes the offending text.
  const Case cases[] = {
      {"OtherVersion", "FileVersion=2.0\n[ValidatorPreferences]\n",
       "load operation failed (parse operation failed (version not supported))"},
      {"Garbage", std::string("\x00\xff garbage\n", 11),
       "load operation failed (parse operation failed (version not supported))"},
      {"UnregisteredClass", "FileVersion=3.0\n[MainWindow]\n",
       "load operation failed (parse operation failed (parse error: [MainWindow]))"},
      {"MalformedLine", "FileVersion=3.0\n[ValidatorPreferences]\nMainFormWidth 800\n",
       "load operation failed (parse operation failed (parse error: MainFormWidth 800))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed each round, so the copy takes the plain .damaged name and not a numbered one.
    std::filesystem::remove(path + ".damaged");
    WriteBytes(path, c.content);
    Preferences preferences(path);
    ASSERT_TRUE(preferences.damagedFile.has_value());
    EXPECT_EQ(path, preferences.damagedFile->path);
    EXPECT_EQ(path + ".damaged", preferences.damagedFile->keptAs);
    EXPECT_EQ(c.reason, preferences.damagedFile->reason);
    // The copy holds the original bytes, while the path itself now holds the defaults.
    EXPECT_EQ(c.content, ReadBytes(path + ".damaged"));
    EXPECT_EQ(kDefaultFile, ReadBytes(path));
    EXPECT_TRUE(preferences.Current().Equals(ValidatorPreferences()));
    EXPECT_TRUE(preferences.updateCheckPending);
  }
}

TEST_F(ValidatorPreferencesTest, CopiesKeptEarlierStay) {
  WriteBytes(path + ".damaged", "first\n");
  WriteBytes(path + ".damaged.2", "second\n");
  // Unparsable content; since .damaged and .damaged.2 exist, the copy goes to .damaged.3 and
  // neither earlier copy is overwritten.
  WriteBytes(path, "third\n");
  Preferences preferences(path);
  ASSERT_TRUE(preferences.damagedFile.has_value());
  EXPECT_EQ(path + ".damaged.3", preferences.damagedFile->keptAs);
  EXPECT_EQ("first\n", ReadBytes(path + ".damaged"));
  EXPECT_EQ("second\n", ReadBytes(path + ".damaged.2"));
  EXPECT_EQ("third\n", ReadBytes(path + ".damaged.3"));
  EXPECT_EQ(kDefaultFile, ReadBytes(path));
}

TEST_F(ValidatorPreferencesTest, ADamagedFileThatCannotBeKeptAsideStopsTheLoadAndStays) {
  WriteBytes(path, "FileVersion=2.0\n");
  // Readable by everyone, so nobody can read and parse it.
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  OpenFoldersToNobody();
  // Nobody may read the file but not rename it.
  ASSERT_EQ(0, chmod((temp / "config/Tarnwick").c_str(), 0755));
  // The message nests the parse failure inside the rename failure, so both reasons are reported.
  EXPECT_EQ("load operation failed (" + path +
                " is damaged (load operation failed (parse operation failed (version not "
                "supported))) and cannot be kept aside (rename operation failed (Permission "
                "denied)))",
            RunAsNobody([&] { return LoadFailure(); }));
  // No copy was made, and the damaged file is neither renamed nor replaced by the defaults.
  EXPECT_EQ(std::vector<std::string>{"Tarnwick.ini"}, FolderEntries());
  EXPECT_EQ("FileVersion=2.0\n", ReadBytes(path));
}

TEST_F(ValidatorPreferencesTest, UnknownKeysAreIgnored) {
  // Colour is no member and is skipped; the unquoted 900 is still read as a number.
  WriteBytes(path, "FileVersion=3.0\n[ValidatorPreferences]\nColour=red\nMainFormWidth=900\n");
  EXPECT_EQ(900, Preferences(path).Current().GetMainFormWidth().GetValue());
}

TEST_F(ValidatorPreferencesTest, ASaveThatCannotWriteFails) {
  Preferences preferences(path);
  // Removing the folder after the load makes the save's open fail, and Save does not recreate the
  // folder.
  std::filesystem::remove_all(temp / "config/Tarnwick");
  try {
    preferences.Save();
    FAIL() << "saved";
  } catch (const FWEOperationFailed& e) {
    EXPECT_EQ("save operation failed (Cannot open file " + path +
                  " mode=write (No such file or directory))",
              e.GetMessage());
  }
}

TEST_F(ValidatorPreferencesTest, AFileThatIsThereButCannotBeReadStopsTheLoadAndStays) {
  struct Case {
    const char* name;
    bool folder;  // else a file only its owner, root, may read
    const char* reason;
  };
  const Case cases[] = {
      {"unreadable", false, "Permission denied"},
      {"a folder", true, "Is a directory"},
  };
  // Opened once before the loop; each case rebuilds only the path itself.
  OpenFoldersToNobody();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all clears either a file or the folder left by the previous case.
    std::filesystem::remove_all(path);
    if (c.folder) {
      std::filesystem::create_directory(path);
    } else {
      WriteBytes(path, kWideWindowFile);
      // The file is owned by the test's own user, and 0600 keeps nobody from reading it.
      ASSERT_EQ(0, chmod(path.c_str(), 0600));
    }
    EXPECT_EQ("load operation failed (Cannot open file " + path + " mode=read (" + c.reason + "))",
              RunAsNobody([&] { return LoadFailure(); }));
    // A read failure, unlike a parse failure, leaves nothing renamed aside.
    EXPECT_EQ(std::vector<std::string>{"Tarnwick.ini"}, FolderEntries());
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      EXPECT_EQ(kWideWindowFile, ReadBytes(path));
    }
  }
}

TEST_F(ValidatorPreferencesTest, AReadOnlyFileIsNotReplaced) {
  WriteBytes(path, kWideWindowFile);
  // Read-only for everyone while the folder stays open at 0777, so only the file's own mode
  // forbids the write.
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  OpenFoldersToNobody();
  // The error names the file itself, and afterwards the folder holds no other entry.
  EXPECT_EQ("save operation failed (Cannot open file " + path + " mode=write (Permission denied))",
            RunAsNobody([&] {
              // The load succeeds because reading is allowed; only Save fails.
              Preferences preferences(path);
              preferences.BeginChange().SetMainFormWidth(800);
              try {
                preferences.Save();
              } catch (const FWEOperationFailed& e) {
                return e.GetMessage();
              }
              return std::string("saved");
            }));
  EXPECT_EQ(kWideWindowFile, ReadBytes(path));
  EXPECT_EQ(std::vector<std::string>{"Tarnwick.ini"}, FolderEntries());
}

TEST_F(ValidatorPreferencesTest, ThePreferencesOfOneRunAreThoseOfTheNext) {
  {
    Preferences first(path);
    ValidatorPreferences& p = first.BeginChange();
    p.SetCheckForUpdatesProxy("proxy.example:3128");
    // Leading and trailing blanks, inner quotes, equals, non-ASCII text, semicolon and hash are
    // all written between outer quotes without escaping, as the expected bytes show, and they read
    // back intact.
    p.SetFilePath(" /home/zoë/Lists \"Q1\" = 東京;#/ ");
    // A null height and a null tip index differ from their defaults, so they are written as empty
    // quoted values and load back as null.
    p.SetMainFormHeight(FWVariable<int>());
    p.SetMainFormWidth(-1);
    p.SetState(7);
    p.SetTipIndex(FWVariable<int>());
    first.Save();
  }
  EXPECT_EQ(
      "FileVersion=3.0\n\n[ValidatorPreferences]\n\n"
      "CheckForUpdatesProxy=\"proxy.example:3128\"\n"
      "FilePath=\" /home/zoë/Lists \"Q1\" = 東京;#/ \"\n"
      "MainFormHeight=\"\"\n"
      "MainFormWidth=\"-1\"\n"
      "State=\"7\"\n"
      "TipIndex=\"\"\n",
      ReadBytes(path));

  Preferences second(path);
  ValidatorPreferences expected;
  expected.SetCheckForUpdatesProxy("proxy.example:3128");
  expected.SetFilePath(" /home/zoë/Lists \"Q1\" = 東京;#/ ");
  expected.SetMainFormHeight(FWVariable<int>());
  expected.SetMainFormWidth(-1);
  expected.SetState(7);
  expected.SetTipIndex(FWVariable<int>());
  EXPECT_TRUE(second.Current().Equals(expected));

  // Saving them unchanged writes the same file.
  const std::string written = ReadBytes(path);
  second.Save();
  EXPECT_EQ(written, ReadBytes(path));
}

TEST_F(ValidatorPreferencesTest, TheProcessWideHolderLoadsTheUsersFileOnce) {
  // The first call in the process loads the file from the environment-derived path, and later
  // calls return the same object; the test therefore relies on no earlier test having called
  // Instance.
  Preferences& preferences = Preferences::Instance();
  EXPECT_EQ(&preferences, &Preferences::Instance());
  EXPECT_EQ(kDefaultFile, ReadBytes(temp / "config/Tarnwick/Tarnwick.ini"));
  EXPECT_TRUE(preferences.updateCheckPending);
}

}  // namespace
