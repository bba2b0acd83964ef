// Check Numbers Offline in a real window when it cannot run: without its
// geocoder module, and when the system refuses its worker thread; and when
// the list's file changes on disk before it runs.
#include <gtest/gtest.h>
#include <pthread.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWFileTestSupport.h"
#include "GeocoderModuleAt.h"
#include "OfflineCheckDialog.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorInfoDialog.h"
#include "gui/GuiTestSupport.h"

namespace {

using guitest::FindOfflineCheckDialog;
using guitest::InfoDialogAnswer;
using guitest::InfoSeen;
using guitest::Window;

using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// Two valid numbers and two that cannot be phone numbers.
const std::string kList =
    "Phone;Country\n"
    "+49 151 23456789;DE\n"
    "(201) 555-0123;US\n"
    "n/a;DE\n"
    "12;DE\n";

// Check List on path, until the list information dialog was closed.
void CheckList(MainWindow* window, const std::string& path) {
  InfoSeen shown;
  wxTEST_DIALOG(
      {
        guitest::Command(window, kCommandLoadList);
        EXPECT_TRUE(guitest::RunUntil([&shown] { return shown.count > 0; }));
      },
      guitest::FileDialogAnswer(path, wxID_OK), InfoDialogAnswer(&shown));
}

// The main window of one test with the list loaded, closed at its end.
class WindowWithList : public Window {
 public:
  explicit WindowWithList(const std::string& list) { CheckList(get(), list); }
};

// What the window shows of its list: the statuses of the records, whether
// it has offline results, the statistics and the rows of the grid.
struct ListSeen {
  std::vector<int32_t> statuses;
  bool checkedOffline = false;
  std::string statistics;
  std::vector<std::string> cells;

  bool operator==(const ListSeen&) const = default;
};

ListSeen SeeList(MainWindow* window) {
  ListSeen seen;
  const ValidatorListModel& model = window->GetTable()->GetModel();
  for (size_t record = 0; record < model.GetRecordCount(); ++record) {
    seen.statuses.push_back(model.RecordStatus(record));
  }
  seen.checkedOffline = model.IsCheckedOffline();
  seen.statistics = model.GetStatisticsText();
  ValidatorGrid* grid = window->GetGrid();
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    for (int column = 0; column < 3; ++column) {
      seen.cells.push_back(grid->GetCellValue(row, column).utf8_string());
    }
  }
  return seen;
}

// Whether the menu item and the toolbar button of Check Numbers Offline are
// enabled.
std::vector<bool> CheckOfflineEnabled(MainWindow* window) {
  window->UpdateWindowUI();
  return {window->GetMenuBar()->IsEnabled(kCommandCheckOffline),
          window->GetToolBar()->GetToolEnabled(kCommandCheckOffline)};
}

bool RunUntilOfflineCheckEnded(MainWindow* window) {
  return guitest::RunUntil([window] { return FindOfflineCheckDialog(window) == nullptr; });
}

// While it lives, the system refuses every new thread, as one that has run
// out of memory for their stacks does: each asks for a stack larger than
// the whole address space.
class SystemRefusesThreads {
 public:
  SystemRefusesThreads() {
    pthread_getattr_default_np(&previous);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 47);
    EXPECT_EQ(0, pthread_setattr_default_np(&huge));
    pthread_attr_destroy(&huge);
  }
  ~SystemRefusesThreads() {
    pthread_setattr_default_np(&previous);
    pthread_attr_destroy(&previous);
  }
  SystemRefusesThreads(const SystemRefusesThreads&) = delete;
  SystemRefusesThreads& operator=(const SystemRefusesThreads&) = delete;

 private:
  pthread_attr_t previous;
};

}  // namespace

TEST(OfflineCheckWindow, WithoutTheGeocoderModuleItSaysWhyKeepsTheListAndIsDisabled) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kList);
  const std::string module = folder / "libtarnwick-geocoder.so";
  const GeocoderModuleAt missing(module);
  WindowWithList window(list);
  guitest::Command(window.get(), kCommandShowBads);
  const ListSeen before = SeeList(window.get());
  ASSERT_EQ(CheckOfflineEnabled(window.get()), std::vector<bool>(2, true));

  guitest::DialogSeen box;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandCheckOffline),
                guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.message.utf8_string(),
            "The offline check is unavailable: its geocoder module is missing (not found at " +
                module + ").");
  EXPECT_TRUE(box.style & wxICON_ERROR);
  EXPECT_EQ(box.parent, window.get());
  EXPECT_EQ(FindOfflineCheckDialog(window.get()), nullptr);
  EXPECT_TRUE(window->IsEnabled());
  EXPECT_EQ(SeeList(window.get()), before);
  EXPECT_EQ(CheckOfflineEnabled(window.get()), std::vector<bool>(2, false));

  // Another list does not bring the command back.
  CheckList(window.get(), list);
  EXPECT_EQ(CheckOfflineEnabled(window.get()), std::vector<bool>(2, false));
}

TEST(OfflineCheckWindow, AWorkerThatCannotStartEnablesTheWindowAgainAndSaysWhy) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kList);
  WindowWithList window(list);
  const ListSeen before = SeeList(window.get());

  // The worker starts once the event loop runs again.
  guitest::Command(window.get(), kCommandCheckOffline);
  ASSERT_NE(FindOfflineCheckDialog(window.get()), nullptr);
  EXPECT_FALSE(window->IsEnabled());
  guitest::DialogSeen box;
  {
    const SystemRefusesThreads refused;
    wxTEST_DIALOG(EXPECT_TRUE(RunUntilOfflineCheckEnded(window.get())),
                  guitest::MessageBoxAnswer(wxID_OK, &box));
  }
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.message.utf8_string(),
            "The offline check could not be started:\n"
            "thread create operation failed (Resource temporarily unavailable)");
  EXPECT_TRUE(box.style & wxICON_ERROR);
  EXPECT_EQ(box.parent, window.get());
  EXPECT_TRUE(window->IsEnabled());
  EXPECT_EQ(SeeList(window.get()), before);

  // Once the system gives threads again, the check runs.
  EXPECT_EQ(CheckOfflineEnabled(window.get()), std::vector<bool>(2, true));
  InfoSeen infoShown;
  wxTEST_DIALOG(
      {
        guitest::Command(window.get(), kCommandCheckOffline);
        EXPECT_TRUE(guitest::RunUntil([&infoShown] { return infoShown.count > 0; }));
      },
      InfoDialogAnswer(&infoShown));
  EXPECT_TRUE(window->GetTable()->GetModel().IsCheckedOffline());
  EXPECT_TRUE(window->IsEnabled());
}

TEST(OfflineCheckWindow, AListChangedOnDiskKeepsItsRowsWithTheResultsAndSaysSo) {
  // Result, Country and Phone Number of the four rows.
  const std::vector<std::string> checkedCells = {"Need Online Validate",
                                                 "DE",
                                                 "+49 151 23456789",
                                                 "Need Online Validate",
                                                 "US",
                                                 "(201) 555-0123",
                                                 "Invalid",
                                                 "DE",
                                                 "n/a",
                                                 "Invalid",
                                                 "DE",
                                                 "12"};
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: the file is deleted
  };
  const Case cases[] = {
      {"rewritten", std::string("Phone;Country\r\n+1 999;US\r\n")},
      {"deleted", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.csv";
    WriteBytes(list, kList);
    WindowWithList window(list);
    if (c.bytes.has_value()) {
      WriteBytes(list, *c.bytes);
    } else {
      std::filesystem::remove(list);
    }

    InfoSeen infoShown;
    wxTEST_DIALOG(
        {
          guitest::Command(window.get(), kCommandCheckOffline);
          EXPECT_TRUE(guitest::RunUntil([&infoShown] { return infoShown.count > 0; }));
        },
        InfoDialogAnswer(&infoShown));
    const ListSeen seen = SeeList(window.get());
    EXPECT_TRUE(seen.checkedOffline);
    EXPECT_EQ(seen.cells, checkedCells);
    ValidatorGrid* grid = window->GetGrid();
    EXPECT_EQ(grid->GetRowLabelValue(3), "4");
    // The three columns, the list's Country field and the check's three.
    ASSERT_EQ(grid->GetNumberCols(), 7);
    EXPECT_NE(grid->GetCellValue(0, 4), "");  // the line type of a valid number
    EXPECT_EQ(window->GetChangeNotice().utf8_string(),
              "numbers.csv has changed on disk since it was checked. The grid shows the list as "
              "it was checked; reload it to check what the file holds now.");
  }
}
