#pragma once
// ValidatorPreferences: the program's persistent settings, one reflective
// object (FWObject.h) stored in Tarnwick.ini under the user's
// application-data folder. The class and its members are registered with the
// class registry by RegisterPreferencesClass (ValidatorReflection.h); the
// INI file then holds only the members that differ from a default object.
//
// Preferences is the process-wide holder: on first use it loads the file
// through a list cursor (FWObjectCursor.h), writing a fresh file when there
// is none, and keeps the cursor and the current object for the whole run.
//
// Thread rules: the main thread creates, reads and writes the preferences.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FWObject.h"
#include "FWObjectCursor.h"
#include "FWType.h"

class ValidatorPreferences : public FWObject {
 public:
  // The defaults: the system's HTTP proxy, the user's desktop folder, a
  // window of 640 by 496 pixels, no state and tip 0.
  ValidatorPreferences();

  std::unique_ptr<FWObject> NewInstance() const override;
  std::unique_ptr<FWObject> Clone() const override;
  // Another class throws FWEBadCast ("ValidatorPreferences").
  void Assign(const FWObject& other) override;
  bool Equals(const FWObject& other) const override;
  const FWObject* CastFrom(const FWObject* object) const override;
  FWObject* CastFrom(FWObject* object) const override;
  FWClass* GetClass() const override;

  // The HTTP proxy of the update check as host[:port]; empty for none.
  FWString GetCheckForUpdatesProxy() const { return checkForUpdatesProxy; }
  void SetCheckForUpdatesProxy(const FWString& value) { checkForUpdatesProxy = value; }
  // The full path of the list loaded last, whose folder the file dialogs
  // start in; by default the user's desktop folder, with a trailing
  // separator.
  FWString GetFilePath() const { return filePath; }
  void SetFilePath(const FWString& value) { filePath = value; }
  // The lists opened last, newest first, at most kRecentListCount; stored
  // as the members RecentList1 ... RecentList8, empty ones not at all.
  static constexpr size_t kRecentListCount = 8;
  std::vector<std::string> GetRecentLists() const;
  void SetRecentLists(const std::vector<std::string>& paths);
  // Puts path first among the recent lists.
  void AddRecentList(const std::string& path);
  template <size_t I>
  FWString GetRecentList() const {
    return recentLists[I];
  }
  template <size_t I>
  void SetRecentList(const FWString& value) {
    recentLists[I] = value;
  }
  // The folder a view was saved in last, with a trailing separator; empty
  // before the first save.
  FWString GetSaveFolder() const { return saveFolder; }
  void SetSaveFolder(const FWString& value) { saveFolder = value; }
  // The main window's position on the desktop; null before it was first
  // closed.
  FWVariable<int> GetMainFormLeft() const { return mainFormLeft; }
  void SetMainFormLeft(const FWVariable<int>& value) { mainFormLeft = value; }
  FWVariable<int> GetMainFormTop() const { return mainFormTop; }
  void SetMainFormTop(const FWVariable<int>& value) { mainFormTop = value; }
  // The main window's size in pixels.
  FWVariable<int> GetMainFormHeight() const { return mainFormHeight; }
  void SetMainFormHeight(const FWVariable<int>& value) { mainFormHeight = value; }
  FWVariable<int> GetMainFormWidth() const { return mainFormWidth; }
  void SetMainFormWidth(const FWVariable<int>& value) { mainFormWidth = value; }
  // The widths the user gave the grid's columns by dragging, by the name
  // the grid keeps them under, the latest first; stored as the member
  // ColumnWidths, "name=width" pieces joined by "&" with the names
  // percent-encoded. Pieces that do not read as a name and a width of 1 or
  // more pixels are left out.
  using ColumnWidths = std::vector<std::pair<std::string, int>>;
  ColumnWidths GetColumnWidthList() const;
  void SetColumnWidthList(const ColumnWidths& widths);
  FWString GetColumnWidths() const { return columnWidths; }
  void SetColumnWidths(const FWString& value) { columnWidths = value; }
  // Kept in the file; nothing reads them.
  FWVariable<int> GetState() const { return state; }
  void SetState(const FWVariable<int>& value) { state = value; }
  FWVariable<int> GetTipIndex() const { return tipIndex; }
  void SetTipIndex(const FWVariable<int>& value) { tipIndex = value; }

 private:
  FWString checkForUpdatesProxy;
  FWString filePath;
  std::array<FWString, kRecentListCount> recentLists;
  FWString saveFolder;
  FWVariable<int> mainFormLeft;
  FWVariable<int> mainFormTop;
  FWVariable<int> mainFormHeight{496};
  FWVariable<int> mainFormWidth{640};
  FWString columnWidths;
  FWVariable<int> state;
  FWVariable<int> tipIndex{0};
};

// The folder of the preferences file: the application-data folder followed
// by the product name and a separator (~/.config/Tarnwick/).
std::string PreferencesFolderPath();
// The preferences file: PreferencesFolderPath, the product name and ".ini".
std::string PreferencesFilePath();

// The process-wide preferences holder.
class Preferences {
 public:
  // The holder of the preferences file, loaded on first use; the class must
  // be registered before. A file that cannot be loaded throws the "load"
  // failure, and the next call tries again.
  static Preferences& Instance();

  // A preferences file that was read but not understood (another version,
  // a malformed line, an unknown section), which loading kept beside under
  // another name and replaced with the defaults.
  struct DamagedFile {
    std::string path;    // where it was
    std::string keptAs;  // where it is now
    std::string reason;  // the load failure
  };

  // Loads the file at path, which need not exist: without preferences in it
  // a default object is inserted and the file written at once. A file that
  // is there but cannot be read throws the "load" failure naming it and the
  // reason, and stays as it is. A file that can be read but not loaded is
  // damaged: it is renamed to path.damaged, or path.damaged.2, .3 ... when
  // that exists (an earlier copy is never replaced), the defaults take its
  // place and damagedFile tells; when it cannot be renamed, the load fails
  // naming it, and it stays as it is.
  explicit Preferences(const std::string& path);
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // The current preferences.
  ValidatorPreferences& Current();
  // Puts the cursor into update mode unless an edit is open already and
  // answers the preferences to change; Save writes the change.
  ValidatorPreferences& BeginChange();
  // Posts the preferences, which writes the file; throws the "save" failure.
  void Save();
  FWObjectCursor& Cursor() { return cursor; }

  // Set when the preferences are loaded; the main window clears it when it
  // starts the automatic update check.
  bool updateCheckPending = false;
  // Set when loading found the file damaged; the main window clears it once
  // it has told the user.
  std::optional<DamagedFile> damagedFile;

 private:
  FWListCursor cursor;
};
