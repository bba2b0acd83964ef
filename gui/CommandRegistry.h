#pragma once
// CommandRegistry: the main window's commands, each with its texts, its
// picture name and its kind of menu item, defined once so that the menu bar
// and the toolbar are built from the same data. The texts are kept in
// English, the language of the code; the menus, the tools and the titles are
// given them in the user's language.
//
// Filled before the program's main code runs and never changed afterwards;
// read on the GUI thread.

#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <map>

class wxMenu;
class wxToolBar;

// The command ids of the main window; Exit, About, Copy and Select All are
// wxWidgets' own.
enum CommandId : int {
  kCommandExit = wxID_EXIT,
  kCommandAbout = wxID_ABOUT,
  kCommandCheckForUpdates = 6000,
  kCommandLoadList = 6001,
  kCommandSaveList = 6002,
  kCommandUploadPage = 6003,
  kCommandShowAll = 6004,
  kCommandShowBads = 6005,
  kCommandShowDuplicates = 6006,
  kCommandShowNeedValidate = 6007,
  kMenuFile = 6008,
  kMenuView = 6009,
  kMenuHelp = 6010,
  kCommandCheckOffline = 6011,
  kCommandListInfo = 6012,
  kMenuRecentLists = 6013,  // the File menu's submenu of the lists opened last
  kCommandReload = 6014,
  kMenuEdit = 6015,
  kCommandGoToLine = 6030,
  kCommandCloseList = 6031,
  // Find, the filter and the sort of the view.
  kCommandFind = 6040,
  kCommandFindNext = 6041,
  kCommandFindPrevious = 6042,
  kCommandFilter = 6043,
  kMenuSortBy = 6044,  // the View menu's submenu of the sort
  kCommandSortListOrder = 6045,
  kCommandSortAscending = 6046,
  kCommandSortDescending = 6047,
  // Sort By's items of the columns, one id per column, from the first.
  kCommandSortByColumn = 6050,
  kCommandSortByLastColumn = 6149,
  kCommandCopy = wxID_COPY,
  kCommandSelectAll = wxID_SELECTALL,
};

struct CommandInfo {
  wxString name;         // also the stem of the picture names
  wxString label;        // menu label with its mnemonic
  wxString shortHelp;    // the tool's tooltip
  wxString longHelp;     // the status bar's help text
  wxString accelerator;  // appended to the menu label after a tab, untranslated; may be empty
  wxItemKind kind = wxITEM_NORMAL;
};

struct MenuInfo {
  wxString name;
  wxString title;
};

class CommandRegistry {
 public:
  // The registry with the program's twenty-four commands and five menus.
  static const CommandRegistry& Instance();

  void AddCommand(int id, const CommandInfo& info) { commands[id] = info; }
  void AddMenu(int id, const wxString& name, const wxString& title) { menus[id] = {name, title}; }
  // A second key of the command's menu item, not shown in the menu.
  void AddExtraAccelerator(int id, const wxString& accelerator) {
    extraAccelerators[id] = accelerator;
  }

  // The command's entry; FWEInternal for an unknown id.
  const CommandInfo& Command(int id) const;
  const MenuInfo& Menu(int id) const;
  // The command's label and the menu's title in the user's language, with
  // their mnemonics.
  wxString Label(int id) const;
  wxString MenuTitle(int id) const;

  // Appends the command's item to menu, with its picture at pictureSize when
  // the image registry has one.
  void AppendMenuItem(wxMenu* menu, int id, const wxSize& pictureSize) const;
  // Adds the command's button to toolbar; a command without a picture shows
  // the missing-image picture.
  void AddTool(wxToolBar* toolbar, int id, const wxSize& pictureSize) const;

 private:
  std::map<int, CommandInfo> commands;
  std::map<int, MenuInfo> menus;
  std::map<int, wxString> extraAccelerators;
};
