#include "ValidatorPreferences.h"

#include <algorithm>

#include "FWClass.h"
#include "FWFile.h"
#include "FWIniParser.h"
#include "FWParsedContext.h"
#include "FWSocket.h"
#include "FWVersion.h"

namespace {

constexpr const char* kClassName = "ValidatorPreferences";
// The version of the preferences file format.
constexpr const char* kFileVersion = "3.0";

std::string ProductName() { return FWVersion::Instance().Lookup("ProductName").second; }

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
  state = o.state;
  tipIndex = o.tipIndex;
}

bool ValidatorPreferences::Equals(const FWObject& other) const {
  const auto& o = FWObjectCast<ValidatorPreferences>(other, kClassName);
  return FWObject::Equals(o) && checkForUpdatesProxy.Equal(o.checkForUpdatesProxy) &&
         filePath.Equal(o.filePath) &&
         std::equal(recentLists.begin(), recentLists.end(), o.recentLists.begin(),
                    [](const FWString& a, const FWString& b) { return a.Equal(b); }) &&
         saveFolder.Equal(o.saveFolder) && mainFormLeft.Equal(o.mainFormLeft) &&
         mainFormTop.Equal(o.mainFormTop) && mainFormHeight.Equal(o.mainFormHeight) &&
         mainFormWidth.Equal(o.mainFormWidth) && state.Equal(o.state) && tipIndex.Equal(o.tipIndex);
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
    recentLists[i] = i < paths.size() ? FWString(paths[i]) : FWString();
  }
}

void ValidatorPreferences::AddRecentList(const std::string& path) {
  std::vector<std::string> paths = GetRecentLists();
  std::erase(paths, path);
  paths.insert(paths.begin(), path);
  if (paths.size() > kRecentListCount) paths.resize(kRecentListCount);
  SetRecentLists(paths);
}

const FWObject* ValidatorPreferences::CastFrom(const FWObject* object) const {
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
  return FWFile::WithSeparator(FWFile::SpecialFolder(FWFile::kFolderAppData), FWFile::Separator) +
         ProductName() + FWFile::Separator;
}

std::string PreferencesFilePath() { return PreferencesFolderPath() + ProductName() + ".ini"; }

// ---- Preferences ----

Preferences& Preferences::Instance() {
  static Preferences instance(PreferencesFilePath());
  return instance;
}

Preferences::Preferences(const std::string& path) {
  FWClass* cls = FWClassRegistry::FindClass(kClassName);
  FW_CHECK(cls != nullptr);
  cursor.SetClass(cls);

  auto context = std::make_unique<FWParsedContext>(std::make_unique<FWIniParser>(kFileVersion));
  context->SetPath(path, false);
  cursor.SetContext(std::move(context));
  cursor.Open();
  // Without stored preferences the defaults are written at once.
  if (cursor.IsAtEnd()) {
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
  if (!cursor.IsEditing()) cursor.Update();
  return Current();
}

void Preferences::Save() {
  BeginChange();
  cursor.Post();
}
