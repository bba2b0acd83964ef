#pragma once
// MainWindow: the program's only frame. A menu bar and a flat toolbar built
// from the command registry, the phone-number grid filling the client area,
// and a one-field status bar. Its commands load and check a list, reload it,
// check its numbers offline, switch the four views, save the current view as
// a new list, open the service's upload page, check for updates and show the
// about dialog. A notice above the grid tells when the list's file has
// changed on disk since the list was checked.
//
// GUI thread only.

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FWType.h"
#include "ListWork.h"
#include "ValidatorOfflineCheck.h"

class ValidatorGrid;
class ValidatorGridTable;
class ValidatorInfoDialog;
class wxInfoBar;
class wxMenu;
class wxMenuItem;

class MainWindow : public wxFrame {
 public:
  // Builds the window, restores its saved size and shows it. Loads the
  // preferences and initialises the socket layer on the way.
  MainWindow();

  ValidatorGrid* GetGrid() const { return grid; }
  ValidatorGridTable* GetTable() const;
  // The id of the View command that is checked now.
  int CheckedView() const;
  // Opens the list at path as Check List does once its file dialog chose
  // it: loads it and, once it is loaded, does then and shows its statistics.
  void OpenList(const std::string& path, std::function<void()> then = {});
  // Loading, the view changes and saving run here, off the GUI thread.
  ListWork& GetListWork() const { return *listWork; }
  // Opens the first of the files dropped on the window, telling in the
  // status bar when there were more.
  void OpenDroppedFiles(const std::vector<std::string>& paths);
  // The text of the notice that the list changed on disk; empty while it is
  // not shown.
  wxString GetChangeNotice() const;
  // The list information window once it has been shown, else null.
  ValidatorInfoDialog* GetListInfo() const { return listInfo; }

 private:
  void BuildMenuBar();
  void BuildGrid();
  void BuildToolBar();
  // File > Recent Lists from the preferences; disabled while empty.
  void UpdateRecentMenu();
  // Moves the window to the saved position when that lies on a screen that
  // exists now, as far onto that screen as its size needs, else centres it.
  void PlaceOnScreen(const FWVariable<int>& left, const FWVariable<int>& top);
  // Keeps a loaded list's path as FilePath and first of the recent lists.
  void RememberList(const std::string& path);
  // The save dialog: answers the chosen path, with the filter's extension
  // when the name had none, or empty when cancelled. When that extension
  // makes it the name of a file, the user is asked first, and No shows the
  // dialog again.
  std::string AskSavePath(const wxString& viewName);
  // Asks whether the file at path is to be replaced, in wxWidgets' words.
  bool ConfirmOverwriting(const std::string& path);
  // Checks the view's menu item and puts its tool down.
  void SelectView(int id);
  // Makes the view of the View command id current, in the grid and in the
  // menu and toolbar, as list work; then follows once it is. A cancelled or
  // failed view change selects the view shown again.
  void ApplyView(int id, std::function<void()> then = {});
  // Loads the list at path as Check List does, without its dialogs, as list
  // work: the grid, the title, the View selection and the FilePath
  // preference follow it, and then once it is loaded. The grid shows view
  // of it. A list that cannot be read leaves all of them as they were, and
  // the user is told why; a cancelled load leaves them as they were.
  void LoadList(const std::string& path, std::function<void()> then = {},
                ValidatorView view = ValidatorView::All);
  // Shows the notice above the grid while the list's file, when last read,
  // was no longer the list shown; hides it otherwise.
  void ShowChangeNotice();
  // Reads the list file again, as list work, and does then once it is found
  // to be still the list shown; else tells the user, with the notice and a
  // message, that the view cannot be saved.
  void IfListUnchanged(std::function<void()> then);
  // Save View As List once the list file was found unchanged: the save
  // dialog, then, with the file read once more, the saving.
  void SaveView();
  // Writes the current view to path, as list work; overList: path is the
  // list's own file.
  void WriteView(const std::string& path, bool overList);
  // The list at a glance in the status bar.
  void ShowListSummary();
  // Asks whether the list shown, at path, is to be replaced by the view.
  bool ConfirmReplacingList(const std::string& path, const wxString& viewName);
  // Tells that the preferences file was damaged and kept aside, once.
  void TellDamagedPreferences();
  // The statistics of the list in the information window, which leaves the
  // grid usable: made the first time, its text replaced when it is open.
  // activate: the window is raised and takes the keys; else, newly shown, it
  // leaves them where they are. The grid has the keys once it is closed.
  void ShowListInfo(bool activate);
  // Moves window, a top-level one, beside this one on the screen.
  void PlaceBeside(wxWindow* window) const;
  // Gives the completed offline check's results to the list, applies the
  // current view again and shows the new statistics.
  void ShowOfflineResults(ValidatorOfflineCheckedList results);

  void OnExit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnCheckForUpdates(wxCommandEvent& event);
  void OnLoadList(wxCommandEvent& event);
  // Reads the list again from its file, as Check List would, keeping the
  // view shown.
  void OnReload(wxCommandEvent& event);
  void OnCheckOffline(wxCommandEvent& event);
  // Check Numbers Offline is enabled once there is a list, unless the check
  // was found unable to run.
  void OnUpdateCheckOffline(wxUpdateUIEvent& event);
  // Commands that work on the loaded list are enabled once there is one.
  void OnUpdateListCommand(wxUpdateUIEvent& event);
  void OnSaveList(wxCommandEvent& event);
  void OnRecentList(wxCommandEvent& event);
  void OnListInfo(wxCommandEvent& event);
  void OnUploadPage(wxCommandEvent& event);
  // Empties the window of its list: the grid, the title and the list
  // information; the commands on a list wait for the next one.
  void OnCloseList(wxCommandEvent& event);
  void OnShowView(wxCommandEvent& event);
  // Edit > Copy and Select All work on the grid wherever the focus is.
  void OnCopy(wxCommandEvent& event);
  // Copy is enabled while rows are selected.
  void OnUpdateCopy(wxUpdateUIEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  // Gives the window the place and size it was given before it was shown
  // once more when it is first activated, after a window manager placed
  // and framed it.
  void OnActivate(wxActivateEvent& event);

  ValidatorGrid* grid = nullptr;  // a child window
  // The list information, a child window made when first shown; closing
  // it hides it.
  ValidatorInfoDialog* listInfo = nullptr;
  wxMenu* recentMenu = nullptr;      // File > Recent Lists, owned by the menu bar
  wxMenuItem* recentItem = nullptr;  // its item in the File menu
  bool idleRunning = false;          // the idle handler runs (nested event loops)
  // The notice that the list changed on disk, above the grid (a child
  // window), and what it says while shown.
  wxInfoBar* changeNotice = nullptr;
  wxString changeNoticeText;
  // Where the window was put before it was shown and its client size then,
  // until it was first activated.
  struct Placement {
    wxRect rect;
    wxSize clientSize;
  };
  std::optional<Placement> placement;
  // Check Numbers Offline found that the check cannot run here.
  bool offlineCheckUnavailable = false;
  // The view the grid shows, which a view change makes current only once
  // it is complete.
  ValidatorView shownView = ValidatorView::All;
  std::unique_ptr<ListWork> listWork = std::make_unique<ListWork>(this);

  wxDECLARE_EVENT_TABLE();
};

// Makes the window open the list at path (absolute) once it is shown, as the
// command line asks; call before the window is created.
void OpenListAtStart(const std::string& path);

// The list-upload page of the online validation service.
std::string UploadPageURL();
