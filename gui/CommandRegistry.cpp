#include "CommandRegistry.h"

#include <wx/menu.h>
#include <wx/toolbar.h>

#include "FWException.h"
#include "wxGUIApplication.h"

namespace {

CommandRegistry BuildRegistry() {
  CommandRegistry registry;
  registry.AddMenu(kMenuFile, "FileMenu", "&File");
  registry.AddMenu(kMenuView, "ViewMenu", "&View");
  registry.AddMenu(kMenuHelp, "HelpMenu", "&Help");
  registry.AddCommand(kCommandExit, {"Exit", "E&xit", "Exit", "Exit", "Alt-X", wxITEM_NORMAL});
  registry.AddCommand(kCommandAbout, {"About", "&About...", "Show about dialog",
                                      "Show about dialog", "", wxITEM_NORMAL});
  registry.AddCommand(kCommandCheckForUpdates,
                      {"CheckForUpdates", "&Check For Updates", "Check for updates",
                       "Check for updates", "", wxITEM_NORMAL});
  registry.AddCommand(kCommandLoadList,
                      {"LoadList", "&Check List...", "Check List",
                       "Load and check phone number list", "Ctrl+O", wxITEM_NORMAL});
  registry.AddCommand(
      kCommandCheckOffline,
      {"CheckOffline", "Check Numbers &Offline", "Check Numbers Offline",
       "Check the phone numbers on this computer before online validation", "", wxITEM_NORMAL});
  registry.AddCommand(kCommandSaveList,
                      {"SaveList", "&Save View As List...", "Save View As List",
                       "Save selection to a new phone number list", "Ctrl+S", wxITEM_NORMAL});
  registry.AddCommand(kCommandUploadPage,
                      {"UploadPage", "Go To List &Upload", "Go To List Upload Page",
                       "Open list upload page in web browser", "", wxITEM_NORMAL});
  registry.AddCommand(kCommandShowAll, {"ShowAll", "Show &All", "Show all phone numbers",
                                        "Show complete phone number list", "", wxITEM_RADIO});
  registry.AddCommand(kCommandShowBads, {"ShowBads", "Show &Bad Numbers", "Show bad phone numbers",
                                         "Show bad phone numbers only", "", wxITEM_RADIO});
  registry.AddCommand(kCommandShowDuplicates,
                      {"ShowDuplicates", "Show &Duplicates", "Show duplicate phone numbers",
                       "Show duplicate phone numbers only", "", wxITEM_RADIO});
  registry.AddCommand(kCommandShowNeedValidate,
                      {"ShowNeedValidate", "Show Need &Validate", "Show validate phone numbers",
                       "Show only phone numbers that require online validation", "", wxITEM_RADIO});
  registry.AddCommand(kCommandListInfo,
                      {"ListInfo", "List &Information", "List Information",
                       "Show the statistics of the loaded list", "Ctrl+I", wxITEM_NORMAL});
  return registry;
}

}  // namespace

const CommandRegistry& CommandRegistry::Instance() {
  static const CommandRegistry registry = BuildRegistry();
  return registry;
}

const CommandInfo& CommandRegistry::Command(int id) const {
  const auto found = commands.find(id);
  FW_CHECK(found != commands.end());
  return found->second;
}

const MenuInfo& CommandRegistry::Menu(int id) const {
  const auto found = menus.find(id);
  FW_CHECK(found != menus.end());
  return found->second;
}

void CommandRegistry::AppendMenuItem(wxMenu* menu, int id, const wxSize& pictureSize) const {
  const CommandInfo& info = Command(id);
  wxString text = info.label;
  if (!info.accelerator.empty()) text += "\t" + info.accelerator;
  auto* item = new wxMenuItem(menu, id, text, info.longHelp, info.kind);
  // GTK draws pictures on plain items only, not on radio or check items.
  const std::string name = ToUtf8(info.name);
  if (info.kind == wxITEM_NORMAL && HasImage(ImageKey(name, pictureSize))) {
    item->SetBitmap(GetBitmap(name, pictureSize));
  }
  menu->Append(item);
}

void CommandRegistry::AddTool(wxToolBar* toolbar, int id, const wxSize& pictureSize) const {
  const CommandInfo& info = Command(id);
  const std::string name = ToUtf8(info.name);
  toolbar->AddTool(id, info.label, GetBitmap(name, pictureSize), GetGreyBitmap(name, pictureSize),
                   info.kind, info.shortHelp, info.longHelp);
}
