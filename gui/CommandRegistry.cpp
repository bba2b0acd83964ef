/*
 * Keeps each command's texts, picture name, accelerator and item kind in maps keyed by id, so the
 * menu bar and the toolbar are built from the same entries. BuildRegistry fills one registry, and
 * Instance keeps it as a function-local static that is built on the first call and read-only
 * afterwards. Texts are stored in English and translated only when read, in Label, MenuTitle,
 * AppendMenuItem and AddTool. Command and Menu are the lookups that all of these go through, so an
 * id that was never added fails there.
 */
#include "CommandRegistry.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/translation.h>

#include "FWException.h"
#include "wxGUIApplication.h"

namespace {

// wxTRANSLATE only marks a text for the message catalog and leaves it in English. AddCommand and
// AddMenu assign through the map's operator[], so a repeated id replaces the earlier entry. The
// order of the calls here does not decide the order of the menus.
CommandRegistry BuildRegistry() {
  CommandRegistry registry;
  registry.AddMenu(kMenuFile, "FileMenu", wxTRANSLATE("&File"));
  registry.AddMenu(kMenuEdit, "EditMenu", wxTRANSLATE("&Edit"));
  registry.AddMenu(kMenuView, "ViewMenu", wxTRANSLATE("&View"));
  registry.AddMenu(kMenuHelp, "HelpMenu", wxTRANSLATE("&Help"));
  registry.AddMenu(kMenuSortBy, "SortByMenu", wxTRANSLATE("S&ort By"));
  // The fields are, in order: name, label, short help, long help, accelerator and kind.
  registry.AddCommand(kCommandExit, {"Exit", wxTRANSLATE("E&xit"), wxTRANSLATE("Exit"),
                                     wxTRANSLATE("Exit"), "Alt-X", wxITEM_NORMAL});
  // Ctrl+Q quits as on every desktop, besides the program's own Alt+X.
  registry.AddExtraAccelerator(kCommandExit, "Ctrl+Q");
  // An empty accelerator adds no tab to the menu label.
  registry.AddCommand(kCommandAbout,
                      {"About", wxTRANSLATE("&About..."), wxTRANSLATE("Show about dialog"),
                       wxTRANSLATE("Show about dialog"), "", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandCheckForUpdates,
      {"CheckForUpdates", wxTRANSLATE("&Check For Updates"), wxTRANSLATE("Check for updates"),
       wxTRANSLATE("Check for updates"), "", wxITEM_NORMAL});
  registry.AddCommand(kCommandLoadList,
                      {"LoadList", wxTRANSLATE("&Check List..."), wxTRANSLATE("Check List"),
                       wxTRANSLATE("Load and check phone number list"), "Ctrl+O", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandReload,
      {"Reload", wxTRANSLATE("&Reload"), wxTRANSLATE("Reload"),
       wxTRANSLATE("Read the list again from its file and check it"), "F5", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandCheckOffline,
      {"CheckOffline", wxTRANSLATE("Check Numbers &Offline"), wxTRANSLATE("Check Numbers Offline"),
       wxTRANSLATE("Check the phone numbers on this computer before online validation"), "",
       wxITEM_NORMAL});
  registry.AddCommand(
      kCommandSaveList,
      {"SaveList", wxTRANSLATE("&Save View As List..."), wxTRANSLATE("Save View As List"),
       wxTRANSLATE("Save selection to a new phone number list"), "Ctrl+S", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandCloseList,
      {"CloseList", wxTRANSLATE("Clos&e List"), wxTRANSLATE("Close List"),
       wxTRANSLATE("Close the list and empty the window"), "Ctrl+W", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandUploadPage,
      {"UploadPage", wxTRANSLATE("Go To List &Upload"), wxTRANSLATE("Go To List Upload Page"),
       wxTRANSLATE("Open list upload page in web browser"), "", wxITEM_NORMAL});
  // In wxWidgets, radio items that sit next to each other in one menu form a group with one item
  // checked. AppendMenuItem does not group them itself, so the caller's order of appending decides
  // the groups.
  registry.AddCommand(kCommandShowAll,
                      {"ShowAll", wxTRANSLATE("Show &All"), wxTRANSLATE("Show all phone numbers"),
                       wxTRANSLATE("Show complete phone number list"), "Ctrl+1", wxITEM_RADIO});
  registry.AddCommand(
      kCommandShowBads,
      {"ShowBads", wxTRANSLATE("Show &Bad Numbers"), wxTRANSLATE("Show bad phone numbers"),
       wxTRANSLATE("Show bad phone numbers only"), "Ctrl+2", wxITEM_RADIO});
  registry.AddCommand(kCommandShowDuplicates,
                      {"ShowDuplicates", wxTRANSLATE("Show &Duplicates"),
                       wxTRANSLATE("Show duplicate phone numbers"),
                       wxTRANSLATE("Show duplicate phone numbers only"), "Ctrl+3", wxITEM_RADIO});
  registry.AddCommand(kCommandShowNeedValidate,
                      {"ShowNeedValidate", wxTRANSLATE("Show Need &Validate"),
                       wxTRANSLATE("Show validate phone numbers"),
                       wxTRANSLATE("Show only phone numbers that require online validation"),
                       "Ctrl+4", wxITEM_RADIO});
  registry.AddCommand(
      kCommandListInfo,
      {"ListInfo", wxTRANSLATE("List &Information"), wxTRANSLATE("List Information"),
       wxTRANSLATE("Show the statistics of the loaded list"), "Ctrl+I", wxITEM_NORMAL});
  registry.AddCommand(kCommandCopy,
                      {"Copy", wxTRANSLATE("&Copy"), wxTRANSLATE("Copy"),
                       wxTRANSLATE("Copy the selected rows"), "Ctrl+C", wxITEM_NORMAL});
  registry.AddCommand(kCommandSelectAll,
                      {"SelectAll", wxTRANSLATE("Select &All"), wxTRANSLATE("Select All"),
                       wxTRANSLATE("Select every row of the view"), "Ctrl+A", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandGoToLine,
      {"GoToLine", wxTRANSLATE("&Go to Line..."), wxTRANSLATE("Go to Line"),
       wxTRANSLATE("Select the row of a line of the list file"), "Ctrl+G", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandFind, {"Find", wxTRANSLATE("&Find"), wxTRANSLATE("Find"),
                     wxTRANSLATE("Find a text in the rows of the view"), "Ctrl+F", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandFindNext,
      {"FindNext", wxTRANSLATE("Find &Next"), wxTRANSLATE("Find Next"),
       wxTRANSLATE("Go to the next row that contains the text"), "F3", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandFindPrevious,
      {"FindPrevious", wxTRANSLATE("Find &Previous"), wxTRANSLATE("Find Previous"),
       wxTRANSLATE("Go to the previous row that contains the text"), "Shift+F3", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandFilter,
      {"Filter", wxTRANSLATE("F&ilter Rows"), wxTRANSLATE("Filter Rows"),
       wxTRANSLATE("Show only the rows that contain a text"), "Ctrl+L", wxITEM_NORMAL});
  // The three sort orders are radio items without keys, like the column items that share the Sort
  // By submenu.
  registry.AddCommand(kCommandSortListOrder,
                      {"SortListOrder", wxTRANSLATE("&List Order"), wxTRANSLATE("List Order"),
                       wxTRANSLATE("Show the rows in the order of the list"), "", wxITEM_RADIO});
  registry.AddCommand(kCommandSortAscending,
                      {"SortAscending", wxTRANSLATE("&Ascending"), wxTRANSLATE("Ascending"),
                       wxTRANSLATE("Sort from the smallest value up"), "", wxITEM_RADIO});
  registry.AddCommand(kCommandSortDescending,
                      {"SortDescending", wxTRANSLATE("&Descending"), wxTRANSLATE("Descending"),
                       wxTRANSLATE("Sort from the largest value down"), "", wxITEM_RADIO});
  return registry;
}

}  // namespace

const CommandRegistry& CommandRegistry::Instance() {
  // Static local initialization runs once, and C++11 makes it safe even if two threads call this
  // at the same time. The const reference leaves no way to add entries later.
  static const CommandRegistry registry = BuildRegistry();
  return registry;
}

const CommandInfo& CommandRegistry::Command(int id) const {
  const auto found = commands.find(id);
  // Uses find and FW_CHECK rather than operator[], so an unknown id fails instead of quietly
  // inserting an empty entry.
  FW_CHECK(found != commands.end());
  return found->second;
}

const MenuInfo& CommandRegistry::Menu(int id) const {
  const auto found = menus.find(id);
  FW_CHECK(found != menus.end());
  return found->second;
}

// wxGetTranslation returns the English text when the current catalog has no translation for it.
wxString CommandRegistry::Label(int id) const { return wxGetTranslation(Command(id).label); }

wxString CommandRegistry::MenuTitle(int id) const { return wxGetTranslation(Menu(id).title); }

void CommandRegistry::AppendMenuItem(wxMenu* menu, int id, const wxSize& pictureSize) const {
  const CommandInfo& info = Command(id);
  wxString text = Label(id);
  // Text after a tab in a menu label is parsed by wxWidgets as the item's accelerator. For
  // example, "&Check List..." with "Ctrl+O" becomes "&Check List...\tCtrl+O".
  if (!info.accelerator.empty()) text += "\t" + info.accelerator;
  auto* item = new wxMenuItem(menu, id, text, wxGetTranslation(info.longHelp), info.kind);
  // GTK draws pictures on plain items only, not on radio or check items.
  const std::string name = ToUtf8(info.name);
  // A picture is set only when the image registry has one for this name and size, so a missing
  // picture leaves the item plain.
  if (info.kind == wxITEM_NORMAL && HasImage(ImageKey(name, pictureSize))) {
    item->SetBitmap(GetBitmap(name, pictureSize));
  }
  const auto extraAccelerator = extraAccelerators.find(id);
  wxAcceleratorEntry extra;
  // If the extra accelerator text cannot be parsed, FromString returns false and no extra key is
  // added.
  if (extraAccelerator != extraAccelerators.end() && extra.FromString(extraAccelerator->second)) {
    // The parsed entry is re-created with the command's id, so the key sends the same command
    // event as the item. For example, Ctrl+Q sends wxID_EXIT, just like Alt-X.
    extra.Set(extra.GetFlags(), extra.GetKeyCode(), id);
    item->AddExtraAccel(extra);
  }
  // The menu takes ownership of the item and deletes it when the menu is destroyed.
  menu->Append(item);
}

void CommandRegistry::AddTool(wxToolBar* toolbar, int id, const wxSize& pictureSize) const {
  const CommandInfo& info = Command(id);
  const std::string name = ToUtf8(info.name);
  // Unlike the menu, the toolbar fetches the picture without checking that it exists. The grey
  // bitmap is the picture shown while the tool is disabled. The item kind is passed through, so
  // radio commands also behave as radio tools.
  toolbar->AddTool(id, Label(id), GetBitmap(name, pictureSize), GetGreyBitmap(name, pictureSize),
                   info.kind, wxGetTranslation(info.shortHelp), wxGetTranslation(info.longHelp));
}
