#include "MainWindow.h"

#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/icon.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "CommandRegistry.h"
#include "EmbeddedImages.h"
#include "FWDynamicInfo.h"
#include "FWException.h"
#include "FWFile.h"
#include "FWSocket.h"
#include "FWStringConverter.h"
#include "OfflineCheckDialog.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorInfoDialog.h"
#include "ValidatorListLayout.h"
#include "ValidatorPreferences.h"
#include "ValidatorReflection.h"
#include "ValidatorViews.h"
#include "wxGUIApplication.h"
#include "wxUpdateCheck.h"
#include "wxtools.h"

namespace {

constexpr int kMinimumWidth = 712;
constexpr int kMinimumHeight = 512;
const wxSize kMenuPictureSize(16, 16);
const wxSize kToolPictureSize(24, 24);

// The value of a product-information entry; empty when there is none.
std::string ProductValue(const std::string& name) {
  return FWRuntimeInfo::Instance().Lookup(name).second;
}

void RegisterImages() {
  for (size_t i = 0; i < kEmbeddedImageCount; ++i) {
    AddImage(kEmbeddedImages[i].name, kEmbeddedImages[i].base64);
  }
  AddAlias("CompanyLogo", "veltrobit121x32");
  AddAlias("ProductLogo", "validator96x96");
  AddAlias("ProductSmallLogo", "validator32x32");
}

// The lists the open dialog offers first, then the text and CSV files alone,
// and every file.
wxString OpenFilter() {
  return wxString::Format(
      "%s (*.csv;*.txt;*.tsv;*.job)|*.csv;*.txt;*.tsv;*.job|%s|*.txt|%s|*.csv|%s (*)|*",
      _("Phone lists"), _("Text file"), _("CSV file"), _("All files"));
}

// The names of the views as ValidatorViews gives them, marked here for the
// catalog: the save dialog's title and the name it suggests show them in the
// user's language.
[[maybe_unused]] const char* const kViewNames[] = {
    wxTRANSLATE("Complete"), wxTRANSLATE("Bad Addresses"), wxTRANSLATE("Duplicates"),
    wxTRANSLATE("Validate Addresses")};

wxString ViewName(int commandId) {
  return wxGetTranslation(FromUtf8(std::string(ValidatorViewOfCommand(commandId)->name)));
}

// The folder the file dialogs start in: that of the last list, whose full
// path the preferences keep (GTK's chooser cannot start at a file); the
// user's documents before the first list, while the preference names a
// folder.
std::string LastListFolder(const std::string& filePath) {
  if (FWFile::FileNamePart(filePath, FWFile::Separator).empty()) {
    return FWFile::SpecialFolder(FWFile::kFolderDocuments);
  }
  return FWFile::DirectoryPart(filePath, FWFile::Separator);
}

// The list to open once the window is shown, from the command line.
std::string& StartupList() {
  static std::string path;
  return path;
}

// Opens a list dropped from a file manager.
class ListDropTarget : public wxFileDropTarget {
 public:
  explicit ListDropTarget(MainWindow* window) : window(window) {}

  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(ToUtf8(name));
    // After the drop has ended: opening a list shows dialogs.
    window->CallAfter([window = window, paths] { window->OpenDroppedFiles(paths); });
    return !paths.empty();
  }

 private:
  MainWindow* window;
};

// Whether saving to path would replace a file the list shown was read from:
// the list itself, or the data file of a job list. Saving replaces the
// folder entry it is given, so the same name in the same folder, however
// the folder is spelled, is the same file.
bool IsFileOfList(const std::string& path, const std::string& listPath) {
  auto same = [&path](const std::filesystem::path& other) {
    const std::filesystem::path target(path);
    std::error_code error;
    return target.filename() == other.filename() &&
           std::filesystem::equivalent(target.parent_path(), other.parent_path(), error);
  };
  return same(listPath) || (ValidatorListLayout::IsJobPath(listPath) &&
                            same(ValidatorListLayout::SiblingPath(listPath, ".txt")));
}

}  // namespace

wxBEGIN_EVENT_TABLE(MainWindow, wxFrame)
  EVT_MENU(kCommandExit, MainWindow::OnExit)
  EVT_MENU(kCommandAbout, MainWindow::OnAbout)
  EVT_MENU(kCommandCheckForUpdates, MainWindow::OnCheckForUpdates)
  EVT_MENU(kCommandLoadList, MainWindow::OnLoadList)
  EVT_MENU(kCommandReload, MainWindow::OnReload)
  EVT_UPDATE_UI(kCommandReload, MainWindow::OnUpdateListCommand)
  EVT_MENU(kCommandCheckOffline, MainWindow::OnCheckOffline)
  EVT_UPDATE_UI(kCommandCheckOffline, MainWindow::OnUpdateCheckOffline)
  EVT_UPDATE_UI(kCommandSaveList, MainWindow::OnUpdateListCommand)
  EVT_MENU(kCommandListInfo, MainWindow::OnListInfo)
  EVT_UPDATE_UI(kCommandListInfo, MainWindow::OnUpdateListCommand)
  EVT_MENU_RANGE(wxID_FILE1, wxID_FILE8, MainWindow::OnRecentList)
  EVT_MENU(kCommandSaveList, MainWindow::OnSaveList)
  EVT_MENU(kCommandCloseList, MainWindow::OnCloseList)
  EVT_UPDATE_UI(kCommandCloseList, MainWindow::OnUpdateListCommand)
  EVT_MENU(kCommandUploadPage, MainWindow::OnUploadPage)
  EVT_MENU(kCommandCopy, MainWindow::OnCopy)
  EVT_UPDATE_UI(kCommandCopy, MainWindow::OnUpdateCopy)
  EVT_MENU(kCommandSelectAll, MainWindow::OnSelectAll)
  EVT_MENU(kCommandGoToLine, MainWindow::OnGoToLine)
  EVT_UPDATE_UI(kCommandGoToLine, MainWindow::OnUpdateListCommand)
  EVT_MENU_RANGE(kCommandShowAll, kCommandShowNeedValidate, MainWindow::OnShowView)
  EVT_MENU(kCommandFind, MainWindow::OnFind)
  EVT_MENU(kCommandFindNext, MainWindow::OnFindAgain)
  EVT_MENU(kCommandFindPrevious, MainWindow::OnFindAgain)
  EVT_MENU(kCommandFilter, MainWindow::OnFilter)
  EVT_MENU_RANGE(kCommandSortListOrder, kCommandSortDescending, MainWindow::OnSortBy)
  EVT_MENU_RANGE(kCommandSortByColumn, kCommandSortByLastColumn, MainWindow::OnSortBy)
  EVT_CLOSE(MainWindow::OnClose)
  EVT_ACTIVATE(MainWindow::OnActivate)
  EVT_IDLE(MainWindow::OnIdle)
wxEND_EVENT_TABLE()

std::string UploadPageURL() {
  return std::string("https://") + TARNWICK_SERVICE_HOST +
         "/phone-number-list-validation-cleaning.html";
}

wxFrame* CreateMainWindow() {
  FWStringConverter::Default().SetDateTimeFormat("%b %d, %Y, %H:%M:%S");
  const std::string dataFolder = PreferencesFolderPath();
  FWNotification error;
  if (!FWFile::MakeDirectory(error, dataFolder, true)) FW_RAISE(error);
  FWFile::ChangeDirectory(dataFolder);
  RegisterPreferencesClass();
  auto* window = new MainWindow;
  if (!StartupList().empty()) {
    window->CallAfter([window] { window->OpenList(StartupList()); });
  }
  return window;
}

void OpenListAtStart(const std::string& path) { StartupList() = path; }

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER |
                  wxCLIP_CHILDREN,
              "frame") {
  FWSocketSystem::Instance();
  Preferences& preferences = Preferences::Instance();
  FWFile::ChangeDirectory(
      FWFile::DirectoryPart(preferences.Current().GetFilePath(), FWFile::Separator));
  wxGUIApplication* app = wxGUIApplication::Get();
  if (app != nullptr) app->SetLinkColour(wxColour(141, 195, 33));
  RegisterImages();
  if (app != nullptr) app->CreateFonts(this);
  wxIcon icon;
  icon.CopyFromBitmap(GetBitmap("validator32x32", wxSize(0, 0)));
  SetIcon(icon);
  SetTitle(FromUtf8(ProductValue("FileName")));

  Freeze();
  BuildMenuBar();
  BuildGrid();
  BuildToolBar();
  UpdateSortMenu();
  // The list at a glance, and the line of the selected row.
  wxStatusBar* statusBar =
      CreateStatusBar(2, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");
  const int fieldWidths[] = {
      -1,
      statusBar->GetTextExtent(wxString::Format(_("Line %s"), GroupedDigits(9999999999))).x + 32};
  SetStatusWidths(2, fieldWidths);
  SetStatusText(_("Ready."), 0);
  SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
  const FWVariable<int> width = preferences.Current().GetMainFormWidth();
  const FWVariable<int> height = preferences.Current().GetMainFormHeight();
  SetSize(width.IsNull() ? -1 : width.GetValue(), height.IsNull() ? -1 : height.GetValue());
  // Setting the client size has the toolkit show the window at once rather
  // than once a window manager has told the extents of its frame: until
  // then it keeps the window at 2 by 1 pixels, and a window manager that
  // configures the window meanwhile (openbox) gets the menu bar and the
  // toolbar laid out in that, with warnings on standard error. The window
  // grows by its frame instead, until OnActivate.
  SetClientSize(GetClientSize());
  PlaceOnScreen(preferences.Current().GetMainFormLeft(), preferences.Current().GetMainFormTop());
  placement = Placement{GetRect(), GetClientSize()};
  // The keys work on the list from the start, not only after a click into it.
  grid->SetFocus();
  SetDropTarget(new ListDropTarget(this));
  grid->GetGridWindow()->SetDropTarget(new ListDropTarget(this));
  Thaw();
  Show(true);
  if (preferences.damagedFile) CallAfter([this] { TellDamagedPreferences(); });
}

ValidatorGridTable* MainWindow::GetTable() const {
  return static_cast<ValidatorGridTable*>(grid->GetTable());
}

int MainWindow::CheckedView() const {
  for (int id = kCommandShowAll; id <= kCommandShowNeedValidate; ++id) {
    if (GetMenuBar()->IsChecked(id)) return id;
  }
  return kCommandShowAll;
}

void MainWindow::BuildMenuBar() {
  const CommandRegistry& commands = CommandRegistry::Instance();
  auto* menuBar = new wxMenuBar;
  auto addMenu = [&](int menuId, std::initializer_list<int> items) {
    auto* menu = new wxMenu;
    for (int id : items) {
      if (id == wxID_SEPARATOR) {
        menu->AppendSeparator();
      } else {
        commands.AppendMenuItem(menu, id, kMenuPictureSize);
      }
    }
    menuBar->Append(menu, commands.MenuTitle(menuId));
  };
  addMenu(kMenuFile, {kCommandLoadList, kCommandReload, kCommandCheckOffline, kCommandSaveList,
                      kCommandCloseList, kCommandUploadPage, kCommandExit});
  recentMenu = new wxMenu;
  recentItem = menuBar->GetMenu(0)->Insert(1, kMenuRecentLists, _("Recent &Lists"), recentMenu,
                                           _("Open one of the lists opened last"));
  addMenu(kMenuEdit,
          {kCommandCopy, kCommandSelectAll, wxID_SEPARATOR, kCommandFind, kCommandFindNext,
           kCommandFindPrevious, kCommandGoToLine, wxID_SEPARATOR, kCommandFilter});
  addMenu(kMenuView, {kCommandShowAll, kCommandShowBads, kCommandShowDuplicates,
                      kCommandShowNeedValidate, wxID_SEPARATOR, kCommandListInfo});
  sortMenu = new wxMenu;
  wxMenu* viewMenu = menuBar->GetMenu(menuBar->FindMenu(commands.MenuTitle(kMenuView)));
  viewMenu->Insert(viewMenu->GetMenuItemCount() - 1, kMenuSortBy, commands.MenuTitle(kMenuSortBy),
                   sortMenu, _("Sort the rows of the view by a column"));
  addMenu(kMenuHelp, {kCommandCheckForUpdates, wxID_SEPARATOR, kCommandAbout});
  SetMenuBar(menuBar);
  UpdateRecentMenu();
}

void MainWindow::UpdateSortMenu() {
  const CommandRegistry& commands = CommandRegistry::Instance();
  while (sortMenu->GetMenuItemCount() > 0) sortMenu->Destroy(sortMenu->FindItemByPosition(0));
  const ValidatorViewOrder& order = GetTable()->GetModel().GetViewOrder();
  commands.AppendMenuItem(sortMenu, kCommandSortListOrder, kMenuPictureSize);
  const int columns =
      std::min(GetTable()->GetNumberCols(), kCommandSortByLastColumn - kCommandSortByColumn + 1);
  for (int column = 0; column < columns; ++column) {
    wxString label = GetTable()->GetColLabelValue(column);
    label.Replace("&", "&&");
    sortMenu->AppendRadioItem(kCommandSortByColumn + column, label,
                              wxString::Format(_("Sort the rows by %s"), label));
  }
  sortMenu->AppendSeparator();
  commands.AppendMenuItem(sortMenu, kCommandSortAscending, kMenuPictureSize);
  commands.AppendMenuItem(sortMenu, kCommandSortDescending, kMenuPictureSize);
  sortMenu->Check(order.IsSorted() && order.sortColumn < columns
                      ? kCommandSortByColumn + order.sortColumn
                      : kCommandSortListOrder,
                  true);
  sortMenu->Check(order.descending ? kCommandSortDescending : kCommandSortAscending, true);
  // A direction is for a sort.
  sortMenu->Enable(kCommandSortAscending, order.IsSorted());
  sortMenu->Enable(kCommandSortDescending, order.IsSorted());
}

void MainWindow::UpdateRecentMenu() {
  while (recentMenu->GetMenuItemCount() > 0) {
    recentMenu->Destroy(recentMenu->FindItemByPosition(0));
  }
  const std::vector<std::string> paths = Preferences::Instance().Current().GetRecentLists();
  for (size_t i = 0; i < paths.size(); ++i) {
    wxString name = FromUtf8(FWFile::FileNamePart(paths[i], FWFile::Separator));
    name.Replace("&", "&&");
    recentMenu->Append(wxID_FILE1 + static_cast<int>(i), wxString::Format("&%zu %s", i + 1, name),
                       FromUtf8(paths[i]));
  }
  recentItem->Enable(!paths.empty());
}

void MainWindow::PlaceOnScreen(const FWVariable<int>& left, const FWVariable<int>& top) {
  // A position on a screen that is gone (a monitor unplugged since) would
  // put the window out of reach; one near a screen's edge keeps the window
  // on that screen as far as it fits.
  if (!left.IsNull() && !top.IsNull()) {
    const wxPoint saved(left.GetValue(), top.GetValue());
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
      const wxRect screen = wxDisplay(i).GetGeometry();
      if (!screen.Contains(saved)) continue;
      const wxSize size = GetSize();
      Move(std::max(screen.x, std::min(saved.x, screen.GetRight() + 1 - size.x)),
           std::max(screen.y, std::min(saved.y, screen.GetBottom() + 1 - size.y)));
      return;
    }
  }
  Centre(wxBOTH);
}

void MainWindow::OnActivate(wxActivateEvent& event) {
  event.Skip();
  // A window manager places a new window as it sees fit when it maps it,
  // and frames it: the window, shown before it knew the extents of its
  // frame, has grown by them with its client size kept, and so has its
  // minimum size when it was as small as that. Once it has been mapped
  // elsewhere or has grown so, it goes where it was, as large as it was; a
  // size chosen meanwhile stays.
  if (event.GetActive() && placement.has_value()) {
    SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
    const bool moved = GetPosition() != placement->rect.GetPosition();
    const bool framed =
        GetSize() != placement->rect.GetSize() && GetClientSize() == placement->clientSize;
    if (moved || framed) SetSize(placement->rect);
    placement.reset();
  }
}

void MainWindow::BuildGrid() {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  // Hidden until the list's file is found changed; its button reloads it.
  changeNotice = new wxInfoBar(this);
  changeNotice->AddButton(kCommandReload,
                          wxStripMenuCodes(CommandRegistry::Instance().Label(kCommandReload)));
  // Its own buttons would dismiss it: the reload hides it once it succeeded.
  changeNotice->Bind(wxEVT_BUTTON, &MainWindow::OnReload, this, kCommandReload);
  sizer->Add(changeNotice, 0, wxEXPAND, 0);
  grid =
      new ValidatorGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC, "panel");
  sizer->Add(grid, 1, wxEXPAND, 0);
  grid->Setup(new ValidatorGridTable, AppNormalFont());
  grid->SetChosenWidths(Preferences::Instance().Current().GetColumnWidthList());
  grid->Bind(wxEVT_GRID_SELECT_CELL, &MainWindow::OnGridSelection, this);
  grid->Bind(wxEVT_GRID_RANGE_SELECTED, &MainWindow::OnGridSelection, this);
  // A second click soon after the first comes as a double click.
  grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &MainWindow::OnColumnHeaderClick, this);
  grid->Bind(wxEVT_GRID_LABEL_LEFT_DCLICK, &MainWindow::OnColumnHeaderClick, this);
  findBar = new FindBar(this, grid->GetGridWindow(), [this](FindBar::Step step) { Find(step); });
  sizer->Add(findBar, 0, wxEXPAND, 0);
}

void MainWindow::BuildToolBar() {
  const CommandRegistry& commands = CommandRegistry::Instance();
  wxToolBar* toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTB_FLAT | wxTB_HORIZONTAL, "toolbar");
  SetToolBar(toolbar);
  toolbar->SetFont(AppSmallFont());
  toolbar->SetToolBitmapSize(kToolPictureSize);
  for (int id : {kCommandLoadList, kCommandCheckOffline, kCommandSaveList, kCommandUploadPage}) {
    commands.AddTool(toolbar, id, kToolPictureSize);
  }
  toolbar->AddSeparator();
  for (int id = kCommandShowAll; id <= kCommandShowNeedValidate; ++id) {
    commands.AddTool(toolbar, id, kToolPictureSize);
  }
  toolbar->AddSeparator();
  filterField = new wxTextCtrl(toolbar, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, -1),
                               wxTE_PROCESS_ENTER, wxDefaultValidator, "filter");
  filterField->SetHint(_("Filter rows"));
  filterField->SetToolTip(wxGetTranslation(commands.Command(kCommandFilter).longHelp) +
                          " (Ctrl+L, " + _("Escape clears it") + ")");
  toolbar->AddControl(filterField);
  filterField->Bind(wxEVT_TEXT,
                    [this](wxCommandEvent&) { filterTimer.StartOnce(kFilterTypingPause); });
  filterField->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ApplyFilter(); });
  filterField->Bind(wxEVT_KEY_DOWN, &MainWindow::OnFilterKey, this);
  filterTimer.SetOwner(this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { ApplyFilter(); }, filterTimer.GetId());
  toolbar->Realize();
}

void MainWindow::SelectView(int id) {
  GetMenuBar()->Check(id, true);
  GetToolBar()->ToggleTool(id, true);
}

void MainWindow::ApplyView(int id, std::function<void()> then) {
  const ValidatorView view = ValidatorViewOfCommand(id)->view;
  // The choice shows at once; the view itself once it is complete.
  SelectView(id);
  const ValidatorListModel& model = GetTable()->GetModel();
  if (!model.HasList()) {
    shownView = view;
    if (then) then();
    return;
  }
  const int shownId = ValidatorViewInfoOf(shownView).commandId;
  ListJob job = ViewJob(model, id, [this, id, view](ValidatorListModel::PreparedView& prepared) {
    GetTable()->TakeView(prepared);
    shownView = view;
    SelectView(id);
    ShowListSummary();
    ShowSelectedLine();
    UpdateSortMenu();
    ShowChangeNotice();
  });
  job.then = std::move(then);
  job.cancelled = [this, shownId] { SelectView(shownId); };
  job.failed = [this, shownId](const FWNotification& failure) {
    SelectView(shownId);
    ShowMessage(_("The view could not be shown:") + "\n" + FromUtf8(failure.GetMessage()),
                wxOK | wxICON_ERROR, this);
  };
  listWork->Start(std::move(job));
}

void MainWindow::ShowListSummary() {
  const wxString viewName = ViewCommandName(ValidatorViewInfoOf(shownView).commandId);
  SetStatusText(ListSummaryText(GetTable()->GetModel(), viewName));
}

void MainWindow::ShowSelectedLine() {
  const int row = grid->GetGridCursorRow();
  const bool selected = row >= 0 && row < grid->GetNumberRows() && grid->IsInSelection(row, 0);
  const uint64_t line = selected ? GetTable()->GetModel().LineOfRow(row) : 0;
  SetStatusText(line > 0 ? wxString::Format(_("Line %s"), GroupedDigits(line)) : wxString(), 1);
}

void MainWindow::OnGridSelection(wxEvent& event) {
  event.Skip();
  // Once the grid has moved its cursor and selection.
  CallAfter([this] { ShowSelectedLine(); });
}

void MainWindow::OnGoToLine(wxCommandEvent&) {
  const ValidatorListModel& model = GetTable()->GetModel();
  if (!model.HasList()) return;
  const uint64_t shownLine = model.LineOfRow(grid->GetGridCursorRow());
  wxTextEntryDialog dialog(
      this,
      wxString::Format(_("Line of the list file, from 1 to %s:"),
                       GroupedDigits(model.GetCounts().lines)),
      wxGetTranslation(CommandRegistry::Instance().Command(kCommandGoToLine).shortHelp),
      shownLine > 0 ? wxString::Format("%llu", static_cast<unsigned long long>(shownLine))
                    : wxString());
  if (dialog.ShowModal() == wxID_OK) GoToLine(dialog.GetValue());
  grid->SetFocus();
}

void MainWindow::GoToLine(const wxString& text) {
  const ValidatorListModel& model = GetTable()->GetModel();
  const uint64_t lines = model.GetCounts().lines;
  // The digits of the number, which may be grouped as the window shows
  // figures.
  std::string digits;
  bool number = true;
  for (const wxUniChar character : text) {
    if (character >= '0' && character <= '9') {
      digits += static_cast<char>(character.GetValue());
    } else if (!wxIsspace(character) &&
               wxString(L",.'\u00a0\u202f").Find(character) == wxNOT_FOUND) {
      number = false;
    }
  }
  uint64_t line = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
  if (!number || digits.empty()) {
    ShowMessage(wxString::Format(_("\"%s\" is not a line number. Enter a number from 1 to %s."),
                                 text.Strip(wxString::both), GroupedDigits(lines)),
                wxOK | wxICON_INFORMATION, this);
    return;
  }
  const std::optional<size_t> record =
      failure == std::errc() ? model.RecordOfLine(line) : std::nullopt;
  if (!record.has_value()) {
    wxString message;
    if (failure == std::errc() && line == 1 && lines > 0) {
      message =
          _("Line 1 is the header line of the list, which names its columns; its first "
            "row is line 2.");
    } else {
      message = wxString::Format(_("The list has no line %s: its lines are numbered 1 to %s."),
                                 digits, GroupedDigits(lines));
    }
    ShowMessage(message, wxOK | wxICON_INFORMATION, this);
    return;
  }
  const std::optional<int32_t> row = model.RowOfRecord(*record);
  if (!row.has_value()) {
    ShowMessage(wxString::Format(_("Line %s is not in the view \"%s\". Show All shows every line "
                                   "of the list."),
                                 GroupedDigits(line),
                                 ViewCommandName(ValidatorViewInfoOf(shownView).commandId)),
                wxOK | wxICON_INFORMATION, this);
    return;
  }
  grid->GoToRow(*row);
  ShowSelectedLine();
}

void MainWindow::ApplyOrder(const ValidatorViewOrder& order) {
  const ValidatorListModel& model = GetTable()->GetModel();
  if (!model.HasList()) return;
  // Typing goes on in the field the order came from once it is shown.
  wxWindow* focused = FindFocus();
  ListJob job = OrderJob(model, ValidatorViewInfoOf(shownView).selector, order,
                         [this](ValidatorListModel::PreparedView& prepared) {
                           GetTable()->TakeView(prepared);
                           ShowListSummary();
                           ShowSelectedLine();
                           UpdateSortMenu();
                         });
  job.then = [focused] {
    if (focused != nullptr) focused->SetFocus();
  };
  job.cancelled = [this] { UpdateSortMenu(); };
  job.failed = [this](const FWNotification& failure) {
    UpdateSortMenu();
    ShowMessage(_("The view could not be shown:") + "\n" + FromUtf8(failure.GetMessage()),
                wxOK | wxICON_ERROR, this);
  };
  listWork->Start(std::move(job));
}

void MainWindow::ApplyFilter() {
  filterTimer.Stop();
  ValidatorViewOrder order = GetTable()->GetModel().GetViewOrder();
  const std::string filter = ToUtf8(filterField->GetValue());
  if (filter == order.filter) return;
  order.filter = filter;
  ApplyOrder(order);
}

void MainWindow::Find(FindBar::Step step) {
  const ValidatorListModel& model = GetTable()->GetModel();
  const std::string text = ToUtf8(findBar->GetText());
  const int rows = grid->GetNumberRows();
  if (text.empty() || rows == 0) {
    findBar->ShowNotFound(!text.empty());
    return;
  }
  const int current = std::max(0, grid->GetGridCursorRow());
  int from = current;
  if (step == FindBar::Step::Next) from = (current + 1) % rows;
  if (step == FindBar::Step::Previous) from = (current + rows - 1) % rows;
  wxWindow* focused = FindFocus();
  ListJob job = FindJob(model, text, from, step != FindBar::Step::Previous, [this](int32_t row) {
    findBar->ShowNotFound(row < 0);
    if (row >= 0) grid->GoToRow(row);
  });
  job.then = [focused] {
    if (focused != nullptr) focused->SetFocus();
  };
  listWork->Start(std::move(job));
}

void MainWindow::OnFind(wxCommandEvent&) { findBar->Open(); }

void MainWindow::OnFindAgain(wxCommandEvent& event) {
  if (findBar->GetText().empty()) {
    findBar->Open();
    return;
  }
  if (!findBar->IsShown()) findBar->Open();
  Find(event.GetId() == kCommandFindPrevious ? FindBar::Step::Previous : FindBar::Step::Next);
}

void MainWindow::OnFilter(wxCommandEvent&) {
  filterField->SetFocus();
  filterField->SelectAll();
}

void MainWindow::OnFilterKey(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_ESCAPE) {
    event.Skip();
    return;
  }
  filterField->ChangeValue(wxString());
  ApplyFilter();
}

void MainWindow::OnSortBy(wxCommandEvent& event) {
  ValidatorViewOrder order = GetTable()->GetModel().GetViewOrder();
  const int id = event.GetId();
  if (id == kCommandSortListOrder) {
    order.sortColumn = ValidatorViewOrder::kListOrder;
    order.descending = false;
  } else if (id == kCommandSortAscending || id == kCommandSortDescending) {
    order.descending = id == kCommandSortDescending;
  } else {
    order.sortColumn = id - kCommandSortByColumn;
  }
  if (order == GetTable()->GetModel().GetViewOrder()) return;
  ApplyOrder(order);
}

void MainWindow::OnColumnHeaderClick(wxGridEvent& event) {
  // Only the columns' headers sort; a click on a row's label selects it.
  if (event.GetRow() >= 0 || event.GetCol() < 0) {
    event.Skip();
    return;
  }
  ApplyOrder(GetTable()->GetModel().GetViewOrder().NextSortBy(event.GetCol()));
}

void MainWindow::TellDamagedPreferences() {
  std::optional<Preferences::DamagedFile>& damaged = Preferences::Instance().damagedFile;
  if (!damaged) return;
  const Preferences::DamagedFile file = *damaged;
  damaged.reset();
  ShowMessage(wxString::Format(_("The settings file %s could not be read:\n%s\n\n"
                                 "It has been kept as %s; the default settings are used instead."),
                               FromUtf8(file.path), FromUtf8(file.reason), FromUtf8(file.keptAs)),
              wxOK | wxICON_WARNING, this);
}

void MainWindow::ShowChangeNotice() {
  const ValidatorListModel& model = GetTable()->GetModel();
  if (!model.HasList() || model.ViewMatchesFile()) {
    if (changeNotice->IsShown()) changeNotice->Dismiss();
    changeNoticeText.clear();
    return;
  }
  changeNoticeText = wxString::Format(
      _("%s has changed on disk since it was checked. The grid shows the list as it was "
        "checked; reload it to check what the file holds now."),
      FromUtf8(FWFile::FileNamePart(model.GetFilePath(), FWFile::Separator)));
  changeNotice->ShowMessage(changeNoticeText, wxICON_WARNING);
}

wxString MainWindow::GetChangeNotice() const {
  return changeNotice->IsShown() ? changeNoticeText : wxString();
}

void MainWindow::ShowListInfo(bool activate) {
  if (listInfo == nullptr) {
    listInfo = new ValidatorInfoDialog(
        this, wxID_ANY, _("Phone List Info"), wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN |
            wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
    listInfo->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      if (!event.IsShown()) grid->SetFocus();
    });
  }
  listInfo->GetText()->SetValue(FromUtf8(GetTable()->GetStatisticsText()));
  if (!listInfo->IsShown()) {
    PlaceBeside(listInfo);
    // Shown after a load it leaves the keys to the grid; asked for, it
    // takes them.
    if (activate) {
      listInfo->Show();
    } else {
      listInfo->ShowWithoutActivating();
    }
  }
  if (activate) {
    listInfo->Raise();
    listInfo->SetFocus();
  }
}

void MainWindow::PlaceBeside(wxWindow* window) const {
  // Right of this window where the screen has room, else over the right
  // end of the grid, so that the rows stay in sight.
  const wxRect frame = GetScreenRect();
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect screen = wxDisplay(display != wxNOT_FOUND ? display : 0).GetClientArea();
  const wxSize size = window->GetSize();
  int x = frame.GetRight() + 1;
  if (x + size.x > screen.GetRight() + 1) x = std::max(screen.x, frame.GetRight() + 1 - size.x);
  const int y = std::clamp(grid->GetScreenPosition().y, screen.y,
                           std::max(screen.y, screen.GetBottom() + 1 - size.y));
  window->Move(x, y);
}

void MainWindow::OnCloseList(wxCommandEvent&) {
  if (!GetTable()->GetModel().HasList()) return;
  // The list goes on the work's thread, since freeing a big list takes a
  // while.
  ListJob job = CloseListJob(GetTable()->GetModel(), [this](ValidatorListModel& empty) {
    GetTable()->TakeList(empty);
    SetTitle(FromUtf8(ProductValue("FileName")));
    SetStatusText(_("Ready."), 0);
    ShowChangeNotice();
    if (listInfo != nullptr) {
      listInfo->GetText()->Clear();
      listInfo->Hide();
    }
  });
  listWork->Start(std::move(job));
}

void MainWindow::ShowOfflineResults(ValidatorOfflineCheckedList results) {
  GetTable()->TakeOfflineResults(std::move(results));
  ApplyView(CheckedView(), [this] { ShowListInfo(false); });
}

void MainWindow::OnExit(wxCommandEvent&) { Close(false); }

void MainWindow::OnAbout(wxCommandEvent&) {
  wxAboutDialog dialog(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_DIALOG_STYLE);
  dialog.ShowModal();
  grid->SetFocus();
}

void MainWindow::OnCheckForUpdates(wxCommandEvent&) {
  StartUpdateCheck("", Preferences::Instance().Current().GetCheckForUpdatesProxy(), true);
}

void MainWindow::OnLoadList(wxCommandEvent&) {
  wxFileDialog dialog(nullptr, _("Load Address List"),
                      FromUtf8(LastListFolder(Preferences::Instance().Current().GetFilePath())),
                      wxString(), OpenFilter(), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                      wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK) return;
  OpenList(ToUtf8(dialog.GetPath()));
}

void MainWindow::OpenList(const std::string& path, std::function<void()> then) {
  LoadList(path, [this, then] {
    if (then) then();
    ShowListInfo(false);
  });
}

void MainWindow::LoadList(const std::string& path, std::function<void()> then, ValidatorView view) {
  ListJob job = LoadListJob(
      path,
      [this, path, view](ValidatorListModel& loaded) {
        GetTable()->TakeList(loaded);
        // A list comes in its own order, unfiltered.
        filterTimer.Stop();
        filterField->ChangeValue(wxString());
        UpdateSortMenu();
        RememberList(path);
        shownView = view;
        SelectView(ValidatorViewInfoOf(view).commandId);
        SetTitle(FromUtf8(FWRuntimeInfo::Instance().Expand(
            "[FileName] - " + FWFile::FileNamePart(path, FWFile::Separator))));
        ShowListSummary();
        ShowSelectedLine();
        ShowChangeNotice();
      },
      view);
  job.then = std::move(then);
  job.failed = [this](const FWNotification& failure) {
    ShowMessage(_("The list could not be loaded:") + "\n" + FromUtf8(failure.GetMessage()),
                wxOK | wxICON_ERROR, this);
  };
  listWork->Start(std::move(job));
}

void MainWindow::OnReload(wxCommandEvent&) {
  const ValidatorListModel& model = GetTable()->GetModel();
  if (!model.HasList()) return;
  LoadList(
      model.GetFilePath(), [this] { ShowListInfo(false); }, shownView);
}

void MainWindow::OnCheckOffline(wxCommandEvent&) {
  // A check that cannot run leaves the list as it is and is not offered
  // again.
  const std::string unavailable = ValidatorOfflineCheck::UnavailableReason();
  if (!unavailable.empty()) {
    offlineCheckUnavailable = true;
    ShowMessage(wxString::Format(_("The offline check is unavailable: %s."), FromUtf8(unavailable)),
                wxOK | wxICON_ERROR, this);
    return;
  }
  // The check reads the list on a worker of its own: it starts in turn with
  // the list work, once no other work reads the list, and no list work
  // starts until it has ended. The dialog disables this window meanwhile.
  listWork->StartOutside([this](ListWork::Done done) {
    new OfflineCheckDialog(
        this, GetTable()->GetModel(),
        [this](ValidatorOfflineCheckedList results) { ShowOfflineResults(std::move(results)); },
        std::move(done));
  });
}

void MainWindow::OnUpdateCheckOffline(wxUpdateUIEvent& event) {
  event.Enable(!offlineCheckUnavailable && GetTable()->GetModel().HasList());
}

void MainWindow::OnUpdateListCommand(wxUpdateUIEvent& event) {
  event.Enable(GetTable()->GetModel().HasList());
}

void MainWindow::OnSaveList(wxCommandEvent&) {
  const ValidatorListModel& model = GetTable()->GetModel();
  // The command is disabled then; a view of no list is never written.
  if (!model.HasList()) return;
  IfListUnchanged([this] { SaveView(); });
}

void MainWindow::IfListUnchanged(std::function<void()> then) {
  // The view is written from the text read at loading, which the file on
  // disk may no longer hold: such a view is no list of that file.
  ListJob job = FileCheckJob(GetTable()->GetModel(), [this](bool matches) {
    GetTable()->TakeFileMatches(matches);
    ShowChangeNotice();
  });
  job.then = [this, then = std::move(then)] {
    const ValidatorListModel& model = GetTable()->GetModel();
    if (model.ViewMatchesFile()) {
      then();
      return;
    }
    ShowMessage(ListChangedOnDiskText(model.GetFilePath()), wxOK | wxICON_WARNING, this);
  };
  listWork->Start(std::move(job));
}

void MainWindow::SaveView() {
  const wxString viewName = ViewName(CheckedView());
  const std::string path = AskSavePath(viewName);
  if (path.empty()) return;
  const bool overList = IsFileOfList(path, GetTable()->GetModel().GetFilePath());
  if (overList && !ConfirmReplacingList(path, viewName)) return;
  // Once more: the file may have changed while the dialogs were open.
  IfListUnchanged([this, path, overList] { WriteView(path, overList); });
}

void MainWindow::WriteView(const std::string& path, bool overList) {
  const ValidatorListModel& model = GetTable()->GetModel();
  const uint64_t lines = model.ViewLineCount();
  const wxString saved =
      wxString::Format(wxPLURAL("Saved %s line to %s.", "Saved %s lines to %s.", lines),
                       GroupedDigits(lines), FromUtf8(path));
  ListJob job = SaveViewJob(model, path);
  job.completed = [this, saved, path] {
    SetStatusText(saved);
    // Only a save that took place moves the save dialog's starting folder.
    Preferences::Instance().BeginChange().SetSaveFolder(
        FWFile::DirectoryPart(path, FWFile::Separator));
  };
  // The list on disk is now the view: the window shows what is there.
  if (overList) {
    job.then = [this, path, saved] { LoadList(path, [this, saved] { SetStatusText(saved); }); };
  }
  job.failed = [this, path](const FWNotification& failure) {
    ShowMessage(wxString::Format(_("The view could not be saved as %s:"), FromUtf8(path)) + "\n" +
                    FromUtf8(failure.GetMessage()),
                wxOK | wxICON_ERROR, this);
  };
  listWork->Start(std::move(job));
}

std::string MainWindow::AskSavePath(const wxString& viewName) {
  const ValidatorPreferences& preferences = Preferences::Instance().Current();
  const std::string listPath = GetTable()->GetModel().GetFilePath();
  // The filter, the name suggested and the extension a name typed without one
  // gets all follow the list's: ".csv" for a ".csv" list, else ".txt".
  const bool csv = FWFile::Extension(preferences.GetFilePath(), FWFile::Separator) == ".csv";
  const std::string extension = csv ? ".csv" : ".txt";
  const std::string name =
      FWFile::BaseName(listPath, FWFile::Separator) + " - " + ToUtf8(viewName) + extension;
  std::string folder = preferences.GetSaveFolder();
  if (folder.empty()) folder = FWFile::DirectoryPart(listPath, FWFile::Separator);
  const wxString filter = csv ? _("CSV file") + "|*.csv" : _("Text file") + "|*.txt";
  wxFileDialog dialog(nullptr, wxString::Format(_("Save Address List - %s"), viewName),
                      FromUtf8(folder), FromUtf8(name), filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  while (dialog.ShowModal() == wxID_OK) {
    std::string path = ToUtf8(dialog.GetPath());
    if (!FWFile::Extension(path, FWFile::Separator).empty()) return path;
    // The dialog asked about the name as typed; the file that name with its
    // extension would replace is asked about here, and No goes back to the
    // dialog as it does there.
    path += extension;
    if (FWFile::IsMissing(path) || ConfirmOverwriting(path)) return path;
  }
  return {};
}

bool MainWindow::ConfirmOverwriting(const std::string& path) {
  // wxWidgets' own question, in its own catalog's translation, so that it
  // reads as the question it asks for a name typed in full.
  const wxString text = wxString::Format(
      wxGetTranslation("File '%s' already exists, do you really want to overwrite it?"),
      FromUtf8(path));
  return ShowMessage(text, wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

bool MainWindow::ConfirmReplacingList(const std::string& path, const wxString& viewName) {
  const int32_t rows = GetTable()->GetModel().GetNumberRows();
  // TRANSLATORS: the English text says "rows" for one row too.
  const wxString text = wxString::Format(
      wxPLURAL("%s is the list shown in this window.\n"
               "Replacing it keeps only the %s rows of the view \"%s\"; all other lines of the "
               "list are lost.\n\n"
               "Replace the list with this view?",
               "%s is the list shown in this window.\n"
               "Replacing it keeps only the %s rows of the view \"%s\"; all other lines of the "
               "list are lost.\n\n"
               "Replace the list with this view?",
               static_cast<unsigned>(rows)),
      FromUtf8(path), GroupedDigits(static_cast<uint64_t>(rows)), viewName);
  return ShowMessage(text, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
}

void MainWindow::RememberList(const std::string& path) {
  ValidatorPreferences& preferences = Preferences::Instance().BeginChange();
  preferences.SetFilePath(path);
  preferences.AddRecentList(path);
  UpdateRecentMenu();
}

void MainWindow::OnRecentList(wxCommandEvent& event) {
  std::vector<std::string> paths = Preferences::Instance().Current().GetRecentLists();
  const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
  if (index >= paths.size()) return;
  const std::string path = paths[index];
  if (!FWFile::IsMissing(path)) {
    OpenList(path);
    return;
  }
  paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(index));
  Preferences::Instance().BeginChange().SetRecentLists(paths);
  UpdateRecentMenu();
  ShowMessage(wxString::Format(
                  _("The list %s no longer exists. It has been removed from the recent lists."),
                  FromUtf8(path)),
              wxOK | wxICON_WARNING, this);
}

void MainWindow::OpenDroppedFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // The note takes the place of the list's summary once the list is loaded.
  OpenList(paths.front(), [this, paths] {
    if (paths.size() > 1) {
      SetStatusText(wxString::Format(
          wxPLURAL("%s file was dropped; only the first, %s, was opened.",
                   "%s files were dropped; only the first, %s, was opened.", paths.size()),
          GroupedDigits(paths.size()),
          FromUtf8(FWFile::FileNamePart(paths.front(), FWFile::Separator))));
    }
  });
}

void MainWindow::OnListInfo(wxCommandEvent&) {
  if (GetTable()->GetModel().HasList()) ShowListInfo(true);
}

void MainWindow::OnUploadPage(wxCommandEvent&) { OpenURL(FromUtf8(UploadPageURL()), this); }

void MainWindow::OnShowView(wxCommandEvent& event) { ApplyView(event.GetId()); }

void MainWindow::OnCopy(wxCommandEvent&) { grid->CopySelectedRows(); }

void MainWindow::OnUpdateCopy(wxUpdateUIEvent& event) { event.Enable(grid->IsSelection()); }

void MainWindow::OnSelectAll(wxCommandEvent&) { grid->SelectAll(); }

void MainWindow::OnClose(wxCloseEvent&) {
  Preferences& preferences = Preferences::Instance();
  ValidatorPreferences& values = preferences.BeginChange();
  const wxSize size = GetSize();
  values.SetMainFormHeight(size.GetHeight());
  values.SetMainFormWidth(size.GetWidth());
  const wxPoint position = GetPosition();
  values.SetMainFormLeft(position.x);
  values.SetMainFormTop(position.y);
  values.SetColumnWidthList(grid->GetChosenWidths());
  // Settings that cannot be written are no reason to keep the user from
  // closing: they hear it once, and the window closes.
  try {
    preferences.Save();
  } catch (const FWException& failure) {
    ShowMessage(_("The settings could not be saved:") + "\n" + FromUtf8(failure.GetMessage()),
                wxOK | wxICON_ERROR, this);
  }
  Destroy();
}

void MainWindow::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (idleRunning) return;
  idleRunning = true;
  Preferences& preferences = Preferences::Instance();
  if (preferences.updateCheckPending) {
    preferences.updateCheckPending = false;
    StartUpdateCheck("", preferences.Current().GetCheckForUpdatesProxy(), false);
  }
  idleRunning = false;
}
