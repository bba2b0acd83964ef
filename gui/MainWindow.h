#pragma once
// MainWindow: the program's only frame. A menu bar and a flat toolbar built
// from the command registry, the phone-number grid filling the client area,
// and a status bar. Its commands load and check a list, reload it,
// check its numbers offline, switch the four views, save the current view as
// a new list, go to a line of the list, open the service's upload page,
// check for updates and show the about dialog. A notice above the grid tells
// when the list's file has changed on disk since the list was checked; the
// status bar tells the list at a glance and the file line of the selected
// row. The rows of a view can be sorted by a click on a column's header or
// from View > Sort By, filtered with the toolbar's filter field, and
// searched with the find bar below the grid.
//
// GUI thread only.

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FWType.h"
#include "FindBar.h"
#include "ListWork.h"
#include "ValidatorOfflineCheck.h"

class ValidatorGrid;
class ValidatorGridTable;
class ValidatorInfoDialog;
class wxInfoBar;
class wxMenu;
class wxMenuItem;
class wxTextCtrl;
class wxGridEvent;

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
  FindBar* GetFindBar() const { return findBar; }
  // The toolbar's filter field.
  wxTextCtrl* GetFilterField() const { return filterField; }
  // How long typing in the filter field pauses before the rows are
  // filtered.
  static constexpr int kFilterTypingPause = 300;  // milliseconds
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
  // The file line of the row selected at the grid's cursor in the status
  // bar's second field; nothing there while no row is.
  void ShowSelectedLine();
  // Selects the row of the list file's line that text names and scrolls it
  // into view; tells the user when the text names no line or the view does
  // not show it.
  void GoToLine(const wxString& text);
  // Shows the view that is shown now in order, as list work.
  void ApplyOrder(const ValidatorViewOrder& order);
  // Filters the view by the filter field's text, unless it does already.
  void ApplyFilter();
  // View > Sort By: an item per column of the list, the one sorted by and
  // the direction checked.
  void UpdateSortMenu();
  // Looks for the find bar's text in the view, as list work, from the
  // cursor's row as step says; selects the row found or tells the bar
  // that there is none.
  void Find(FindBar::Step step);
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
  // Asks for a line of the list file and goes to it.
  void OnGoToLine(wxCommandEvent& event);
  // The grid's cursor or selection moved.
  void OnGridSelection(wxEvent& event);
  void OnFind(wxCommandEvent& event);
  // Find Next and Find Previous; with no text to find, they open the bar.
  void OnFindAgain(wxCommandEvent& event);
  void OnFilter(wxCommandEvent& event);
  void OnFilterKey(wxKeyEvent& event);
  void OnSortBy(wxCommandEvent& event);
  // A click on a column's header: the next sort of the column.
  void OnColumnHeaderClick(wxGridEvent& event);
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
  FindBar* findBar = nullptr;         // below the grid, a child window
  wxTextCtrl* filterField = nullptr;  // on the toolbar
  wxTimer filterTimer;                // filters once typing pauses
  wxMenu* sortMenu = nullptr;         // View > Sort By, owned by the menu bar
  wxMenu* recentMenu = nullptr;       // File > Recent Lists, owned by the menu bar
  wxMenuItem* recentItem = nullptr;   // its item in the File menu
  bool idleRunning = false;           // the idle handler runs (nested event loops)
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
