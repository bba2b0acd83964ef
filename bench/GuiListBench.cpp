// tarnwick-gui-bench LIST [--rounds N] [--views] [--order] [--memory]: times
// the main window's list work in a real window (run it under a display, e.g.
// xvfb-run), the window's event loop running as it does for the user:
//   - loading LIST into a fresh window until the grid has painted, and the
//     longest gap between two events of a 10 ms timer of the event loop
//     meanwhile (the load runs on a worker thread, the window paints);
//   - Cancel a quarter of the way through a load: how long until the window
//     is back with the list it showed before, until the work has stopped,
//     and until its thread has freed what it built;
//   - with --views, each view change from the View menu and scrolling to the
//     last row;
//   - with --order, sorting the view by phone number and by country from
//     View > Sort By, Find Next from the first row to the last row, whose
//     number is looked for, and the filter field keeping the rows of one
//     country code (about 1%), each with the longest gap between timer
//     events meanwhile and the memory it added per row of the view: what
//     stays while the view is shown, and the most it took on the way.
// Times are the best of N rounds (3 by default); the gap and Cancel are the
// worst of them. Prints seconds.
//
// With --memory, instead of all that, the window's peak memory for what a
// user does first, in a process that did nothing before: the resident set of
// the empty window (the toolkit's own share), then loading LIST, View > Show
// Duplicates, View > Show Need Validate and Check Numbers Offline, each
// timed until its work is done, with the process's peak resident set (as
// /usr/bin/time -f %M reports it) after each and against the file's size.
#include <stdlib.h>
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "BestOfThree.h"
#include "CommandRegistry.h"
#include "FWFile.h"
#include "FWVersion.h"
#include "FindBar.h"
#include "MainWindow.h"
#include "OfflineCheckDialog.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorPreferences.h"
#include "ValidatorProductInformation.h"
#include "ValidatorReflection.h"
#include "wxGUIApplication.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The product's entries with an update server that nothing answers on.
void BenchProductInformation(FWVersion& version) {
  AddProductInformation(version);
  version.Value("UpdateURL") = "https://127.0.0.1:1/data/tarnwick";
}

// Closes every modal dialog (the list's statistics) at once, as a user
// would who only looks at the grid; a message box's text goes to stderr.
class CloseDialogs : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      std::fprintf(stderr, "%s\n", ToUtf8(box->GetMessage()).c_str());
    }
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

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

// Runs an event loop with a timer of kTick while something happens in it,
// and measures the longest gap between two of the timer's events.
class LoopWatch : public wxEvtHandler {
 public:
  static constexpr int kTick = 10;  // milliseconds

  // Runs action in the event loop, then the loop until done answers true;
  // answers the longest gap in seconds.
  double Run(const std::function<void()>& action, const std::function<bool()>& done) {
    wxEventLoop loop;
    wxTimer timer(this);
    Clock::time_point last = Clock::now();
    double longest = 0;
    auto measure = [&] {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, std::chrono::duration<double>(now - last).count());
      last = now;
    };
    // done is asked once the action ran, on each tick and as soon as the
    // loop is idle.
    bool acted = false;
    auto onTimer = [&](wxTimerEvent&) {
      measure();
      if (acted && done()) loop.Exit();
    };
    auto onIdle = [&](wxIdleEvent& event) {
      event.Skip();
      if (acted && done() && loop.IsRunning()) loop.Exit();
    };
    Bind(wxEVT_TIMER, onTimer, timer.GetId());
    wxTheApp->Bind(wxEVT_IDLE, onIdle);
    timer.Start(kTick);
    CallAfter([&] {
      measure();
      action();
      acted = true;
    });
    loop.Run();
    measure();
    timer.Stop();
    wxTheApp->Unbind(wxEVT_IDLE, onIdle);
    Unbind(wxEVT_TIMER, onTimer, timer.GetId());
    return longest;
  }
};

// A fresh main window; the last one goes first, so that a big list is never
// held twice.
MainWindow* FreshWindow(MainWindow* last) {
  if (last != nullptr) {
    last->Destroy();
    wxTheApp->ProcessIdle();
  }
  auto* window = new MainWindow;
  Paint(window);
  return window;
}

struct Options {
  std::string list;
  int rounds = 3;
  bool views = false;
  bool order = false;
  bool memory = false;
};

// A figure of /proc/self/status in bytes, such as "VmRSS".
uint64_t StatusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

// The memory an action adds: what stays once it is done, and the most it
// took on the way, in bytes.
struct AddedMemory {
  double kept = 0;
  double most = 0;
};

AddedMemory MemoryOf(const std::function<void()>& action) {
  const uint64_t before = StatusBytes("VmRSS");
  // Resets the peak (VmHWM) to what the process holds now.
  std::ofstream("/proc/self/clear_refs") << "5";
  action();
  AddedMemory added;
  added.kept = static_cast<double>(StatusBytes("VmRSS")) - static_cast<double>(before);
  added.most = static_cast<double>(StatusBytes("VmHWM")) - static_cast<double>(before);
  return added;
}

// Times the sort, Find and the filter in window, which shows the list.
void BenchOrder(MainWindow* window, LoopWatch& watch) {
  ListWork& work = window->GetListWork();
  ValidatorGrid* grid = window->GetGrid();
  ValidatorGridTable* table = window->GetTable();
  const double rows = grid->GetNumberRows();
  const auto until = [&](const std::function<void()>& action) {
    return watch.Run(action, [&] { return !work.IsBusy(); });
  };
  // The best of three runs of action, after prepare each, with the longest
  // gap and the memory of the last run.
  struct Timed {
    double seconds = 0;
    double gap = 0;
    AddedMemory memory;
  };
  const auto timed = [&](const std::function<void()>& prepare,
                         const std::function<void()>& action) {
    Timed result;
    for (int round = 0; round < 3; ++round) {
      until(prepare);
      Paint(grid);
      double took = 0;
      result.memory = MemoryOf([&] {
        took = Seconds([&] {
          result.gap = std::max(result.gap, until(action));
          Paint(grid);
        });
      });
      result.seconds = round == 0 ? took : std::min(result.seconds, took);
    }
    return result;
  };
  const struct {
    int column;
    const char* name;
  } sorts[] = {{2, "phone number"}, {1, "country"}};
  for (const auto& sort : sorts) {
    const Timed sorted = timed([&] { SendCommand(window, kCommandSortListOrder); },
                               [&] { SendCommand(window, kCommandSortByColumn + sort.column); });
    std::printf(
        "sort by %s: %6.3f s (first row %s), longest gap %6.3f s, memory added %.1f bytes per "
        "row, %.1f at most\n",
        sort.name, sorted.seconds, ToUtf8(table->GetValue(0, sort.column)).c_str(), sorted.gap,
        sorted.memory.kept / rows, sorted.memory.most / rows);
  }
  until([&] { SendCommand(window, kCommandSortListOrder); });

  // Find Next from the first row: the last row's number.
  const int last = grid->GetNumberRows() - 1;
  FindBar* bar = window->GetFindBar();
  bar->GetTextField()->ChangeValue(table->GetValue(last, 2));
  const Timed find =
      timed([&] { grid->GoToRow(0); }, [&] { SendCommand(window, kCommandFindNext); });
  const wxArrayInt selected = grid->GetSelectedRows();
  std::printf("find the last row: %6.3f s (row %d of %d found), longest gap %6.3f s\n",
              find.seconds, selected.empty() ? -1 : selected[0] + 1, last + 1, find.gap);

  // The filter keeping the numbers of one country code.
  wxTextCtrl* filter = window->GetFilterField();
  const auto filterBy = [&](const wxString& text) {
    filter->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, filter->GetId());
    enter.SetEventObject(filter);
    filter->GetEventHandler()->ProcessEvent(enter);
  };
  const Timed filtered = timed([&] { filterBy(wxString()); }, [&] { filterBy("+17 "); });
  std::printf(
      "filter to 1%%: %6.3f s (%d of %.0f rows kept), longest gap %6.3f s, memory added "
      "%.1f bytes per row, %.1f at most\n",
      filtered.seconds, grid->GetNumberRows(), rows, filtered.gap, filtered.memory.kept / rows,
      filtered.memory.most / rows);
}

// The most memory the process has held so far, its peak resident set, in
// bytes.
double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024;  // counted in kilobytes
}

double Megabytes(double bytes) { return bytes / 1e6; }

// The offline check's progress dialog over window, or null once the check
// has ended.
OfflineCheckDialog* FindOfflineCheckDialog(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* dialog = dynamic_cast<OfflineCheckDialog*>(child)) return dialog;
  }
  return nullptr;
}

// The peak memory of a fresh window while it loads list, shows two views
// and checks the numbers offline (--memory).
int BenchMemory(const std::string& list, LoopWatch& watch) {
  MainWindow* window = FreshWindow(nullptr);
  ListWork& work = window->GetListWork();
  ValidatorGrid* grid = window->GetGrid();
  // The window's first events are handled before it counts as shown.
  watch.Run([] {}, [] { return true; });
  std::printf("memory: the empty window holds %.1f MB resident\n",
              Megabytes(static_cast<double>(StatusBytes("VmRSS"))));

  // Runs action, then the event loop until done; prints how long that took
  // and answers the peak resident set after it.
  const auto step = [&](const char* name, const std::function<void()>& action,
                        const std::function<bool()>& done) {
    const Clock::time_point start = Clock::now();
    watch.Run(action, done);
    Paint(grid);
    std::printf("step %s: %6.3f s (%d rows)\n", name, SecondsSince(start), grid->GetNumberRows());
    return PeakResidentBytes();
  };
  const auto listWorkDone = [&] { return !work.IsBusy(); };
  const double afterLoad = step(
      "load", [&] { window->OpenList(list); }, listWorkDone);
  if (window->GetTitle().find(FWFile::FileNamePart(list, '/')) == wxString::npos) {
    std::fprintf(stderr, "the list did not load: %s\n", ToUtf8(window->GetTitle()).c_str());
    return 1;
  }
  step(
      "show duplicates", [&] { SendCommand(window, kCommandShowDuplicates); }, listWorkDone);
  const double afterViews = step(
      "show need validate", [&] { SendCommand(window, kCommandShowNeedValidate); }, listWorkDone);
  // The check runs with its own dialog; its results are then shown by list
  // work, which waits for the dialog's end.
  const double afterCheck = step(
      "check numbers offline", [&] { SendCommand(window, kCommandCheckOffline); },
      [&] { return FindOfflineCheckDialog(window) == nullptr && !work.IsBusy(); });
  if (!window->GetTable()->GetModel().IsCheckedOffline()) {
    std::fputs("the offline check gave no results\n", stderr);
    return 1;
  }
  const uintmax_t fileBytes = std::filesystem::file_size(list);
  std::printf(
      "memory: peak %.1f MB after load, %.1f MB after the views, %.1f MB after the offline "
      "check (file %ju bytes): %.2f x the file\n",
      Megabytes(afterLoad), Megabytes(afterViews), Megabytes(afterCheck), fileBytes,
      afterCheck / static_cast<double>(fileBytes));
  window->Destroy();
  wxTheApp->ProcessIdle();
  return 0;
}

// The load, Cancel and, as options ask, the views and the order.
int BenchTimes(const Options& options, LoopWatch& watch) {
  MainWindow* window = nullptr;
  double load = 0;
  double longestGap = 0;
  for (int round = 0; round < options.rounds; ++round) {
    window = FreshWindow(window);
    ListWork& work = window->GetListWork();
    const Clock::time_point start = Clock::now();
    const double gap =
        watch.Run([&] { window->OpenList(options.list); }, [&] { return !work.IsBusy(); });
    Paint(window->GetGrid());
    const double took = SecondsSince(start);
    load = round == 0 ? took : std::min(load, took);
    longestGap = std::max(longestGap, gap);
  }
  if (window->GetTitle().find(FWFile::FileNamePart(options.list, '/')) == wxString::npos) {
    std::fprintf(stderr, "the list did not load: %s\n", ToUtf8(window->GetTitle()).c_str());
    return 1;
  }
  std::printf("load into the grid: %6.3f s (%d rows)\n", load, window->GetGrid()->GetNumberRows());
  std::printf("longest gap between timer events while loading: %6.3f s\n", longestGap);

  // Cancel a quarter of the way through a load, as the progress dialog's
  // Cancel does (the dialog shows only after half a second).
  double windowBack = 0;
  double stopped = 0;
  double freed = 0;
  // A load that ends before its quarter is over (it went faster than the
  // fastest so far) is tried again with Cancel sooner.
  double delay = load / 4;
  for (int round = 0; round < options.rounds; ++round) {
    window = FreshWindow(window);
    ListWork& work = window->GetListWork();
    const Clock::time_point start = Clock::now();
    watch.Run([&] { window->OpenList(options.list); },
              [&] { return SecondsSince(start) >= delay || !work.IsBusy(); });
    if (!work.IsBusy()) {
      delay /= 2;
      if (delay < 0.001) {
        std::fputs("every load ended before it could be cancelled\n", stderr);
        return 1;
      }
      --round;
      continue;
    }
    const Clock::time_point cancelled = Clock::now();
    if (wxWindow* dialog = work.GetDialog()) {
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(dialog->FindWindow(wxID_CANCEL));
      dialog->GetEventHandler()->ProcessEvent(click);
    } else {
      work.Cancel();
    }
    windowBack = std::max(windowBack, SecondsSince(cancelled));
    if (work.IsBusy() || !window->IsEnabled() || window->GetGrid()->GetNumberRows() != 0) {
      std::fputs("Cancel did not give the window back as it was\n", stderr);
      return 1;
    }
    while (!work.EndingWorkStopped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped = std::max(stopped, SecondsSince(cancelled));
    watch.Run([] {}, [&] { return !work.HasEndingThreads(); });
    freed = std::max(freed, SecondsSince(cancelled));
  }
  std::printf(
      "cancel: window back after %6.3f s, work stopped after %6.3f s, memory freed after %6.3f s\n",
      windowBack, stopped, freed);

  if (options.views) {
    window = FreshWindow(window);
    ListWork& work = window->GetListWork();
    watch.Run([&] { window->OpenList(options.list); }, [&] { return !work.IsBusy(); });
    ValidatorGrid* grid = window->GetGrid();
    ValidatorGridTable* table = window->GetTable();
    const struct {
      int id;
      const char* name;
    } views[] = {{kCommandShowBads, "bad numbers"},
                 {kCommandShowDuplicates, "duplicates"},
                 {kCommandShowNeedValidate, "need validate"},
                 {kCommandShowAll, "all"}};
    for (const auto& view : views) {
      const double change = BestOfThree([&] {
        watch.Run([&] { SendCommand(window, view.id); }, [&] { return !work.IsBusy(); });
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
  }
  if (options.order) {
    window = FreshWindow(window);
    ListWork& work = window->GetListWork();
    watch.Run([&] { window->OpenList(options.list); }, [&] { return !work.IsBusy(); });
    BenchOrder(window, watch);
  }
  window->Destroy();
  wxTheApp->ProcessIdle();
  return 0;
}

int Bench(const Options& options) {
  FWNotification error;
  FWFile::MakeDirectory(error, PreferencesFolderPath(), true);
  RegisterPreferencesClass();
  CloseDialogs closeDialogs;
  closeDialogs.Register();
  LoopWatch watch;
  const int result = options.memory ? BenchMemory(options.list, watch) : BenchTimes(options, watch);
  closeDialogs.Unregister();
  return result;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--views") == 0) {
      options.views = true;
    } else if (std::strcmp(argv[i], "--order") == 0) {
      options.order = true;
    } else if (std::strcmp(argv[i], "--memory") == 0) {
      options.memory = true;
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      options.rounds = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-' && options.list.empty()) {
      options.list = std::filesystem::absolute(argv[i]).string();
    } else {
      return false;
    }
  }
  return !options.list.empty() && options.rounds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs("usage: tarnwick-gui-bench LIST [--rounds N] [--views] [--order] [--memory]\n",
               stderr);
    return 2;
  }
  std::string home = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
  if (mkdtemp(home.data()) == nullptr) return 1;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  FWVersion::SetProductHook(&BenchProductInformation);
  wxApp::SetInstance(new wxGUIApplication);
  int argc0 = 1;
  if (!wxEntryStart(argc0, argv)) {
    std::fputs("tarnwick-gui-bench needs a display (run it under xvfb-run)\n", stderr);
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  const int result = Bench(options);
  wxEntryCleanup();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
