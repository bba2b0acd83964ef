/*
 * Holds the program's settings as a reflective object and keeps them in an INI file through a list
 * cursor. The settings object flattens its eight recent-list slots into a list of non-empty paths
 * and codes its column widths as percent-encoded name=width pairs. The Preferences singleton opens
 * the file on first use, renames a file that can be read but not parsed to a free .damaged name
 * and starts from the defaults, then writes the defaults at once when the file holds no object.
 * Callers take the current object, change it after BeginChange and write it with Save.
 */
#include "ValidatorPreferences.h"

#include <algorithm>
#include <string>

#include "FWClass.h"
#include "FWException.h"
#include "FWFile.h"
#include "FWIniParser.h"
#include "FWParsedContext.h"
#include "FWSocket.h"
#include "FWStringUtils.h"
#include "FWURL.h"
#include "FWVersion.h"

namespace {

// Passed to every cast as the expected class name and used to find the registered class when the
// cursor is set up.
constexpr const char* kClassName = "ValidatorPreferences";
// The version of the preferences file format.
constexpr const char* kFileVersion = "3.0";

std::string ProductName() { return FWVersion::Instance().Lookup("ProductName").second; }

// Copies of damaged files kept beside the preferences file at most.
constexpr int kMostKeptCopies = 100;

// Whether the file at path can be read whole, as loading reads it: a load
// that failed then failed on the content.
bool CanBeRead(const std::string& path) {
  // A path that does not exist also reads as unreadable, so a missing file's load failure is
  // thrown as it is.
  FWFile file(path, ModeRead, false);
  std::string content;
  return file.Read(content, FWStream::kAll, FWStream::kAll);
}

// Renames the damaged file at path to the first free name of path.damaged,
// path.damaged.2, .3 ...; answers that name. Throws the load failure, naming
// the file, when it cannot be renamed.
std::string KeepDamagedFile(const std::string& path, const FWException& failure) {
  FWNotification error;
  // Tries at most 100 names: 1 gives path.damaged, 2 gives path.damaged.2, and so on; an existing
  // copy is never overwritten.
  for (int number = 1; number <= kMostKeptCopies; ++number) {
    const std::string keptAs =
        path + ".damaged" + (number > 1 ? "." + std::to_string(number) : std::string());
    if (FWFile::RenameNotReplacing(error, path, keptAs)) return keptAs;
    // The rename failed although the name was free, so a later name would fail the same way; the
    // load failure is thrown at once.
    if (FWFile::IsMissing(keptAs)) break;  // failed for another reason than the name
  }
  FW_THROW(FWEOperationFailed, "load",
           path + " is damaged (" + failure.GetMessage() + ") and cannot be kept aside (" +
               error.GetMessage() + ")");
}

}  // namespace

// ---- ValidatorPreferences ----

ValidatorPreferences::ValidatorPreferences()
    : checkForUpdatesProxy(FWSocketSystem::Instance().SystemProxy()),
      filePath(FWFile::SpecialFolder(FWFile::kFolderDesktop)) {}

std::unique_ptr<FWObject> ValidatorPreferences::NewInstance() const {
  return std::make_unique<ValidatorPreferences>();
}

std::unique_ptr<FWObject> ValidatorPreferences::Clone() const {
  return std::make_unique<ValidatorPreferences>(*this);
}

void ValidatorPreferences::Assign(const FWObject& other) {
  const auto& o = FWObjectCast<ValidatorPreferences>(other, kClassName);
  // Assigning to itself copies nothing.
  if (&o == this) return;
  FWObject::Assign(o);
  checkForUpdatesProxy = o.checkForUpdatesProxy;
  filePath = o.filePath;
  recentLists = o.recentLists;
  saveFolder = o.saveFolder;
  mainFormLeft = o.mainFormLeft;
  mainFormTop = o.mainFormTop;
  mainFormHeight = o.mainFormHeight;
  mainFormWidth = o.mainFormWidth;
  columnWidths = o.columnWidths;
  state = o.state;
  tipIndex = o.tipIndex;
}

bool ValidatorPreferences::Equals(const FWObject& other) const {
  const auto& o = FWObjectCast<ValidatorPreferences>(other, kClassName);
  // Both arrays always have kRecentListCount slots, so std::equal compares every slot pairwise.
  return FWObject::Equals(o) && checkForUpdatesProxy.Equal(o.checkForUpdatesProxy) &&
         filePath.Equal(o.filePath) &&
         std::equal(recentLists.begin(), recentLists.end(), o.recentLists.begin(),
                    [](const FWString& a, const FWString& b) { return a.Equal(b); }) &&
         saveFolder.Equal(o.saveFolder) && mainFormLeft.Equal(o.mainFormLeft) &&
         mainFormTop.Equal(o.mainFormTop) && mainFormHeight.Equal(o.mainFormHeight) &&
         mainFormWidth.Equal(o.mainFormWidth) && columnWidths.Equal(o.columnWidths) &&
         state.Equal(o.state) && tipIndex.Equal(o.tipIndex);
}

std::vector<std::string> ValidatorPreferences::GetRecentLists() const {
  std::vector<std::string> paths;
  for (const FWString& path : recentLists) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

void ValidatorPreferences::SetRecentLists(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < recentLists.size(); ++i) {
    // Slots beyond the given paths are cleared, and paths beyond the eighth are dropped.
    recentLists[i] = i < paths.size() ? FWString(paths[i]) : FWString();
  }
}

void ValidatorPreferences::AddRecentList(const std::string& path) {
  std::vector<std::string> paths = GetRecentLists();
  // Example: [a, b, c] with b added gives [b, a, c]; with eight paths and a new one, the oldest
  // falls off.
  std::erase(paths, path);
  paths.insert(paths.begin(), path);
  if (paths.size() > kRecentListCount) paths.resize(kRecentListCount);
  SetRecentLists(paths);
}

ValidatorPreferences::ColumnWidths ValidatorPreferences::GetColumnWidthList() const {
  ColumnWidths widths;
  for (const std::string& piece : FWStringUtils::Split(columnWidths, "&")) {
    const size_t equals = piece.rfind('=');
    // The last '=' splits name from width; a piece without one, or with an empty name, is skipped.
    if (equals == std::string::npos || equals == 0) continue;
    const std::string digits = piece.substr(equals + 1);
    // At most five digits keeps stoi well inside int; with the width check below, "Grid=0",
    // "Grid=" and "Grid=12a" are all dropped.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int width = std::stoi(digits);
    if (width > 0) widths.emplace_back(FWURL::Decode(piece.substr(0, equals)), width);
  }
  return widths;
}

void ValidatorPreferences::SetColumnWidthList(const ColumnWidths& widths) {
  if (widths.empty()) {
    // The default-constructed string matches a default object's member.
    columnWidths = FWString();
    return;
  }
  std::string text;
  for (const auto& [name, width] : widths) {
    if (!text.empty()) text += '&';
    // Encoding the names keeps any '&' or '=' inside a name from breaking the pairs apart.
    text += FWURL::EncodeComponent(name) + "=" + std::to_string(width);
  }
  columnWidths = text;
}

const FWObject* ValidatorPreferences::CastFrom(const FWObject* object) const {
  // Null when the object is of another class.
  return dynamic_cast<const ValidatorPreferences*>(object);
}

FWObject* ValidatorPreferences::CastFrom(FWObject* object) const {
  return dynamic_cast<ValidatorPreferences*>(object);
}

FWClass* ValidatorPreferences::GetClass() const {
  return FWTypedClass<ValidatorPreferences>::Instance();
}

// ---- The file ----

std::string PreferencesFolderPath() {
  // The separator is made sure of after the app-data folder before the product name is appended.
  return FWFile::WithSeparator(FWFile::SpecialFolder(FWFile::kFolderAppData), FWFile::Separator) +
         ProductName() + FWFile::Separator;
}

std::string PreferencesFilePath() { return PreferencesFolderPath() + ProductName() + ".ini"; }

// ---- Preferences ----

Preferences& Preferences::Instance() {
  // When the constructor throws, the static stays unset, so the next call loads again.
  static Preferences instance(PreferencesFilePath());
  return instance;
}

Preferences::Preferences(const std::string& path) {
  FWClass* cls = FWClassRegistry::FindClass(kClassName);
  // The class must have been registered before the first Instance call.
  FW_CHECK(cls != nullptr);
  cursor.SetClass(cls);

  auto context = std::make_unique<FWParsedContext>(std::make_unique<FWIniParser>(kFileVersion));
  context->SetPath(path, false);
  cursor.SetContext(std::move(context));
  try {
    cursor.Open();
  } catch (const FWException& failure) {
    // Only a file that reads whole but cannot be parsed is renamed; anything else is thrown again
    // and the file stays as it is.
    if (!CanBeRead(path)) throw;
    damagedFile = DamagedFile{path, KeepDamagedFile(path, failure), failure.GetMessage()};
    // After the rename no file exists at path, so this open starts empty.
    cursor.Open();
  }
  // Without stored preferences the defaults are written at once.
  if (cursor.IsAtEnd()) {
    // Editing and posting on an empty cursor writes a default object to the file.
    cursor.Edit();
    cursor.Post();
  }
  Current();  // an object of another class throws FWEBadCast here, not later
  updateCheckPending = true;
}

ValidatorPreferences& Preferences::Current() {
  return cursor.GetCurrent<ValidatorPreferences>(kClassName);
}

ValidatorPreferences& Preferences::BeginChange() {
  // An edit that is already open is kept, so several BeginChange calls before one Save do not
  // restart it.
  if (!cursor.IsEditing()) cursor.Update();
  return Current();
}

void Preferences::Save() {
  // Makes sure an edit is open, so Save also works without an earlier BeginChange.
  BeginChange();
  cursor.Post();
}
