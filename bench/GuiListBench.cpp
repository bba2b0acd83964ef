// tarnwick-gui-bench LIST: times the main window's list work in a real window
// (run it under a display, e.g. xvfb-run): loading LIST into the grid until
// the grid has painted, each view change from the View menu, and scrolling
// to the last row. Prints each figure as the best of three runs, in seconds.
#include <stdlib.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "BestOfThree.h"
#include "CommandRegistry.h"
#include "FWFile.h"
#include "FWVersion.h"
#include "MainWindow.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorPreferences.h"
#include "ValidatorProductInformation.h"
#include "ValidatorReflection.h"
#include "wxGUIApplication.h"

namespace {

// The product's entries with an update server that nothing answers on.
void BenchProductInformation(FWVersion& version) {
  AddProductInformation(version);
  version.Value("UpdateURL") = "https://127.0.0.1:1/data/tarnwick";
}

// Paints what is pending in the window now.
void Paint(wxWindow* window) {
  window->Refresh();
  window->Update();
}

void SendCommand(wxWindow* window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

int Bench(const std::string& list) {
  FWNotification error;
  FWFile::MakeDirectory(error, PreferencesFolderPath(), true);
  RegisterPreferencesClass();
  auto* window = new MainWindow;
  ValidatorGrid* grid = window->GetGrid();
  ValidatorGridTable* table = window->GetTable();
  Paint(window);

  const double load = BestOfThree([&] {
    FWNotification error;
    if (!table->Load(list, error)) throw std::runtime_error(error.GetMessage());
    Paint(grid);
  });
  std::printf("load into the grid: %6.3f s (%d rows)\n", load, grid->GetNumberRows());
  const struct {
    int id;
    const char* name;
  } views[] = {{kCommandShowBads, "bad numbers"},
               {kCommandShowDuplicates, "duplicates"},
               {kCommandShowNeedValidate, "need validate"},
               {kCommandShowAll, "all"}};
  for (const auto& view : views) {
    const double change = BestOfThree([&] {
      SendCommand(window, view.id);
      Paint(grid);
    });
    std::printf("view %s: %6.3f s (%d rows)\n", view.name, change, grid->GetNumberRows());
  }
  const int last = grid->GetNumberRows() - 1;
  const double scroll = BestOfThree([&] {
    grid->MakeCellVisible(0, 0);
    Paint(grid);
    grid->MakeCellVisible(last, 2);
    Paint(grid);
  });
  std::printf("scroll to the last row: %6.3f s (row label %s, number %s)\n", scroll,
              ToUtf8(table->GetRowLabelValue(last)).c_str(),
              ToUtf8(table->GetValue(last, 2)).c_str());
  window->Destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tarnwick-gui-bench LIST\n", stderr);
    return 2;
  }
  const std::string list = std::filesystem::absolute(argv[1]).string();
  std::string home = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
  if (mkdtemp(home.data()) == nullptr) return 1;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  FWVersion::SetProductHook(&BenchProductInformation);
  wxApp::SetInstance(new wxGUIApplication);
  if (!wxEntryStart(argc, argv)) {
    std::fputs("tarnwick-gui-bench needs a display (run it under xvfb-run)\n", stderr);
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  const int result = Bench(list);
  wxEntryCleanup();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
