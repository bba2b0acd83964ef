#pragma once
// Helpers of the window tests: a main window built as the program builds it,
// closing windows as the user does, running the event loop until something
// happened and the window's list work has ended, the program's pictures, the
// addresses the tests opened, answers for file dialogs and message boxes with
// a wxTEST_DIALOG hook that turns unexpected dialogs into test failures, and
// running a program to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
// After wx/msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EmbeddedImages.h"
#include "FWClass.h"
#include "FWFile.h"
#include "FWFileTestSupport.h"
#include "FWNotification.h"
#include "MainWindow.h"
#include "OfflineCheckDialog.h"
#include "ValidatorGrid.h"
#include "ValidatorInfoDialog.h"
#include "ValidatorPreferences.h"
#include "ValidatorReflection.h"
#include "wxGUIApplication.h"

namespace guitest {

// Whether a main window's list work (loading, a view change, saving) runs or
// waits to run.
inline bool ListWorkBusy() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* main = dynamic_cast<MainWindow*>(window);
    if (main != nullptr && main->GetListWork().IsBusy()) return true;
  }
  return false;
}

// Runs a temporary event loop until done answers true or timeout passes;
// answers done(). While list work runs, for a look at it on the way.
inline bool RunEventsUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < end) {
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// RunEventsUntil, which also waits for the list work to end, as a user waits
// for what a command started.
inline bool RunUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  RunEventsUntil([&done] { return done() && !ListWorkBusy(); }, timeout);
  return done();
}

// Runs the event loop until no list work runs.
inline bool WaitForListWork() {
  return RunEventsUntil([] { return !ListWorkBusy(); });
}

// Lets wxWidgets handle what is pending: events, idle processing and the
// windows waiting for their delayed destruction; then waits for the list
// work that started.
inline void ProcessPending() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop != nullptr) {
    while (loop->Pending()) loop->Dispatch();
  }
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  if (ListWorkBusy()) WaitForListWork();
}

// What a test saw of a modal dialog that an expectation answered.
struct DialogSeen {
  int count = 0;               // how often it was shown
  wxString title;              // the file dialog's message, the message box's caption
  wxString message;            // the message box's text
  wxString wildcard;           // the file dialog's filter
  wxString directory;          // the folder the file dialog starts in
  wxString filename;           // the name the file dialog suggests
  long style = 0;              // the file dialog's or the message box's style
  wxWindow* parent = nullptr;  // the message box's parent
  bool generic = false;        // the message box draws its icon itself (no GTK box)
};

// Chooses path in a file dialog as the user would. GTK's chooser takes a
// path in only after reading its folder, so the event loop runs until the
// dialog answers the path (the folder must exist, as the chooser insists).
inline void ChoosePath(wxFileDialog* dialog, const wxString& path) {
  dialog->SetPath(path);
  if (!RunUntil([&] { return dialog->GetPath() == path; })) {
    ADD_FAILURE() << "the file dialog did not take " << path.utf8_str() << " but "
                  << dialog->GetPath().utf8_str();
  }
}

// Answers a file dialog: chooses path and ends with answer (wxID_OK or
// wxID_CANCEL), recording the dialog in seen when given. whileOpen, when
// given, runs after the path was chosen and before the dialog ends, as
// something that happens while the user looks at the dialog.
class FileDialogAnswer : public wxExpectModalBase<wxFileDialog, FileDialogAnswer> {
 public:
  explicit FileDialogAnswer(const std::string& path, int answer = wxID_OK,
                            DialogSeen* seen = nullptr, std::function<void()> whileOpen = {})
      : path(wxString::FromUTF8(path)),
        answer(answer),
        seen(seen),
        whileOpen(std::move(whileOpen)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    if (seen != nullptr) {
      ++seen->count;
      seen->title = dialog->GetMessage();
      seen->wildcard = dialog->GetWildcard();
      seen->directory = dialog->GetDirectory();
      seen->filename = dialog->GetFilename();
      seen->style = dialog->GetWindowStyle();
    }
    if (answer == wxID_OK) ChoosePath(dialog, path);
    if (whileOpen) whileOpen();
    return answer;
  }

 private:
  wxString path;
  int answer;
  DialogSeen* seen;
  std::function<void()> whileOpen;
};

// Answers a message box with the button answer (wxID_OK, wxID_CANCEL, ...),
// recording its text in seen when given.
class MessageBoxAnswer : public wxExpectModalBase<wxGenericMessageDialog, MessageBoxAnswer> {
 public:
  explicit MessageBoxAnswer(int answer, DialogSeen* seen = nullptr) : answer(answer), seen(seen) {}

 protected:
  int OnInvoked(wxGenericMessageDialog* dialog) const override {
    if (seen != nullptr) {
      ++seen->count;
      seen->title = dialog->GetCaption();
      seen->message = dialog->GetMessage();
      seen->style = dialog->GetMessageDialogStyle();
      seen->parent = dialog->GetParent();
      seen->generic = true;
    }
    return answer;
  }

 private:
  int answer;
  DialogSeen* seen;
};

// The hook of wxTEST_DIALOG in these tests: a dialog shown against the
// expectations fails the test and is cancelled instead of waiting for a user.
class TestModalHook : public wxTestingModalHook {
 public:
  TestModalHook(const char* file, int line, const char* function)
      : wxTestingModalHook(file, line, function), file(file), line(line) {}

 protected:
  int Enter(wxDialog* dialog) override {
    const int answer = wxTestingModalHook::Enter(dialog);
    return answer == wxID_NONE ? wxID_CANCEL : answer;
  }
  void ReportFailure(const wxString& message) override {
    ADD_FAILURE_AT(file, line) << message.utf8_str();
  }

 private:
  const char* file;
  int line;
};

// Outside wxTEST_DIALOG no dialog may appear: one that does fails the test
// and is cancelled. wxWidgets' own assertions fail the test instead of
// opening their dialog.
class UnexpectedDialogs : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    ADD_FAILURE()
        << "unexpected dialog \"" << dialog->GetTitle().utf8_str() << "\""
        << (box != nullptr ? " saying \"" + box->GetMessage() + "\"" : wxString()).utf8_str();
    return wxID_CANCEL;
  }
};

inline void FailOnAssert(const wxString& file, int line, const wxString& function,
                         const wxString& condition, const wxString& message) {
  ADD_FAILURE() << "wxWidgets assertion " << condition.utf8_str() << " (" << message.utf8_str()
                << ") in " << function.utf8_str() << " at " << file.utf8_str() << ":" << line;
}

inline void GuardDialogs() {
  static UnexpectedDialogs guard;
  static std::once_flag once;
  std::call_once(once, [] {
    guard.Register();
    wxSetAssertHandler(&FailOnAssert);
  });
}

// What CreateMainWindow does before it builds the window: the data folder
// and the class registration, once per process (unless the program's own
// start-up registered the class already). Then Preferences::Instance() may
// be used.
inline void PrepareProgram() {
  static std::once_flag once;
  std::call_once(once, [] {
    FWNotification error;
    FWFile::MakeDirectory(error, PreferencesFolderPath(), true);
    if (FWTypedClass<ValidatorPreferences>::Instance() == nullptr) RegisterPreferencesClass();
  });
}

// The main window as CreateMainWindow builds it.
inline MainWindow* OpenMainWindow() {
  GuardDialogs();
  PrepareProgram();
  return new MainWindow;
}

// Closes the window as its close box does and lets wxWidgets destroy it.
inline void CloseWindow(wxFrame* frame) {
  frame->Close(true);
  ProcessPending();
}

// The main window of one test, closed at its end unless the test closed it
// itself and said so (Forget).
class Window {
 public:
  Window() : frame(OpenMainWindow()) {}
  ~Window() {
    if (frame != nullptr) CloseWindow(frame);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  MainWindow* operator->() const { return frame; }
  MainWindow* get() const { return frame; }
  void Forget() { frame = nullptr; }

 private:
  MainWindow* frame;
};

// A row of the grid as the user reads it: row label, Result, Country, Phone
// Number.
using Row = std::vector<std::string>;

// The rows the grid shows: label and the three cells.
inline std::vector<Row> GridRows(MainWindow* window) {
  ValidatorGrid* grid = window->GetGrid();
  std::vector<Row> rows;
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    rows.push_back(
        {grid->GetRowLabelValue(row).utf8_string(), grid->GetCellValue(row, 0).utf8_string(),
         grid->GetCellValue(row, 1).utf8_string(), grid->GetCellValue(row, 2).utf8_string()});
  }
  return rows;
}

// The offline check's progress dialog over the window, or null.
inline OfflineCheckDialog* FindOfflineCheckDialog(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* dialog = dynamic_cast<OfflineCheckDialog*>(child)) return dialog;
  }
  return nullptr;
}

// What the list information dialog showed: how often, and the last one's
// title and text.
struct InfoSeen {
  int count = 0;
  wxString title;
  wxString text;
};

// Watches, within a wxTEST_DIALOG, for the list information window, which
// is no modal dialog: each time it is shown, or given new statistics while
// shown, notes what it shows; then closes it as the user would, so that the
// next load shows it again. An optional
// expectation of a modal dialog only so that wxTEST_DIALOG takes it.
class InfoDialogAnswer : public wxExpectModalBase<ValidatorInfoDialog, InfoDialogAnswer> {
 public:
  explicit InfoDialogAnswer(InfoSeen* seen) : watcher(seen) { m_isOptional = true; }
  InfoDialogAnswer(const InfoDialogAnswer& other) : watcher(other.watcher.seen) {
    m_isOptional = true;
  }

 protected:
  int OnInvoked(ValidatorInfoDialog*) const override { return wxID_OK; }

 private:
  class Watcher : public wxEventFilter {
   public:
    // Of several watchers of one InfoSeen, as wxTEST_DIALOG is given one
    // answer per showing, the first notes the showings.
    explicit Watcher(InfoSeen* seen) : seen(seen) {
      if (Watched().insert(seen).second)
        wxEvtHandler::AddFilter(this);
      else
        this->seen = nullptr;
    }
    ~Watcher() override {
      if (seen == nullptr) return;
      CloseShown();
      wxEvtHandler::RemoveFilter(this);
      Watched().erase(seen);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    int FilterEvent(wxEvent& event) override {
      // Closed at the next idle time, or at the end of the watch, once it
      // has painted: wxWidgets shows a new window on GTK once it knows its
      // size, whether it was hidden meanwhile or not.
      if (event.GetEventType() == wxEVT_PAINT && shown) {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window != nullptr && wxGetTopLevelParent(window) == shown) painted = true;
      }
      if (event.GetEventType() == wxEVT_IDLE && painted) {
        CloseShown();
        return Event_Skip;
      }
      // New statistics in the window while it is shown count as a showing.
      if (event.GetEventType() == wxEVT_TEXT && shown) {
        auto* text = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (text != nullptr && text->GetParent() == shown) Note(shown);
        return Event_Skip;
      }
      if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown()) {
        return Event_Skip;
      }
      auto* dialog = dynamic_cast<ValidatorInfoDialog*>(event.GetEventObject());
      if (dialog == nullptr) return Event_Skip;
      Note(dialog);
      shown = dialog;
      painted = false;
      return Event_Skip;
    }

    void Note(ValidatorInfoDialog* dialog) {
      ++seen->count;
      seen->title = dialog->GetTitle();
      seen->text = dialog->GetText()->GetValue();
    }

    static std::set<InfoSeen*>& Watched() {
      static std::set<InfoSeen*> watched;
      return watched;
    }

    void CloseShown() {
      if (!shown) return;
      RunEventsUntil([this] { return painted || !shown; });
      ValidatorInfoDialog* dialog = shown;
      shown = nullptr;
      painted = false;
      if (dialog != nullptr) dialog->Close();
    }

    InfoSeen* seen;
    wxWeakRef<ValidatorInfoDialog> shown;
    bool painted = false;
  };

  Watcher watcher;
};

// Sends a menu or tool command to the window as a click would, and waits for
// the list work it started.
inline void Command(wxWindow* window, int id, wxEventType type = wxEVT_MENU) {
  wxCommandEvent event(type, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
  WaitForListWork();
}

// Presses a toolbar button: the toolbar sends the tool's command, which
// travels up to the frame (a radio tool reports itself pressed down). Waits
// for the list work it started.
inline void ToolClick(wxFrame* frame, int id) {
  wxToolBar* toolbar = frame->GetToolBar();
  wxCommandEvent event(wxEVT_TOOL, id);
  event.SetEventObject(toolbar);
  event.SetInt(1);
  toolbar->GetEventHandler()->ProcessEvent(event);
  WaitForListWork();
}

// The outcome of a program run by RunProgram.
struct ProgramResult {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the program with arguments and the given environment ("NAME=value"
// entries) and waits for it; when started is given, it is called with the
// process id while the program runs.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                const std::function<void(pid_t)>& started = {}) {
  FWFileTestSupport::TempFolder folder;
  const std::string outPath = folder / "out.txt";
  const std::string errPath = folder / "err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  ProgramResult result;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(spawned);
    return result;
  }
  if (started) started(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = FWFileTestSupport::ReadBytes(outPath);
  result.err = FWFileTestSupport::ReadBytes(errPath);
  return result;
}

// This process's environment with the named variables removed and the
// given "NAME=value" entries added.
inline std::vector<std::string> Environment(const std::vector<std::string>& removed,
                                            const std::vector<std::string>& added = {}) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool keep = true;
    for (const std::string& gone : removed) keep = keep && gone != name;
    for (const std::string& put : added) keep = keep && put.substr(0, put.find('=')) != name;
    if (keep) entries.push_back(text);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

// The ids of the windows of process pid whose title matches the regular
// expression title, as soon as one has appeared; none when none appears
// within a minute or the process ends first. Searches the display of
// environment (this process's by default) again and again, untroubled by
// other programs' windows that come and go meanwhile
// (tests/support/gui/find-window.sh).
inline std::vector<std::string> FindWindows(
    pid_t pid, const std::string& title, bool onlyVisible = false,
    const std::vector<std::string>& environment = Environment({})) {
  std::vector<std::string> command = {TARNWICK_SOURCE_DIR "/tests/support/gui/find-window.sh"};
  if (onlyVisible) command.push_back("--onlyvisible");
  command.insert(command.end(), {std::to_string(pid), title});
  const ProgramResult found = RunProgram(command, environment);
  std::vector<std::string> windows;
  std::istringstream lines(found.out);
  for (std::string line; std::getline(lines, line);) windows.push_back(line);
  return windows;
}

// A virtual X server of its own with the openbox window manager on it, for
// the tests that check what the program's windows look like under a window
// manager: where it places them, their frames and the keyboard focus. Not
// the server the suite shares (scripts/with-xvfb.sh), where the tests run
// side by side: a window manager there would move and focus their windows
// beside them. Programs started with Environment() show their windows here;
// the server and openbox end with this object
// (tests/support/gui/openbox-session.sh).
class WindowManagerDisplay {
 public:
  WindowManagerDisplay() {
    int toSession[2];
    int fromSession[2];
    if (pipe2(toSession, O_CLOEXEC) != 0 || pipe2(fromSession, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe: " << std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toSession[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromSession[1], 1);
    std::vector<std::string> arguments = {TARNWICK_SOURCE_DIR "/scripts/with-xvfb.sh",
                                          TARNWICK_SOURCE_DIR
                                          "/tests/support/gui/openbox-session.sh"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&session, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toSession[0]);
    close(fromSession[1]);
    input = toSession[1];
    if (spawned != 0) {
      session = 0;
      close(fromSession[0]);
      ADD_FAILURE() << "cannot start openbox-session.sh: " << std::strerror(spawned);
      return;
    }
    // The session's one line, its display, once openbox manages it.
    char c = 0;
    while (read(fromSession[0], &c, 1) == 1 && c != '\n') display += c;
    close(fromSession[0]);
    if (display.empty()) ADD_FAILURE() << "openbox did not start";
  }
  ~WindowManagerDisplay() {
    if (input >= 0) close(input);
    int status = 0;
    if (session > 0) {
      while (waitpid(session, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  WindowManagerDisplay(const WindowManagerDisplay&) = delete;
  WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

  bool IsOk() const { return !display.empty(); }
  // This process's environment on this display, with the entries removed
  // and added as guitest::Environment takes them.
  std::vector<std::string> Environment(const std::vector<std::string>& removed = {},
                                       std::vector<std::string> added = {}) const {
    added.push_back("DISPLAY=" + display);
    return guitest::Environment(removed, added);
  }

 private:
  pid_t session = 0;
  int input = -1;  // closing it ends the session
  std::string display;
};

// The program's pictures and their aliases, registered as the main window
// registers them.
inline void RegisterProgramImages() {
  for (size_t i = 0; i < kEmbeddedImageCount; ++i) {
    AddImage(kEmbeddedImages[i].name, kEmbeddedImages[i].base64);
  }
  AddAlias("CompanyLogo", "veltrobit121x32");
  AddAlias("ProductLogo", "validator96x96");
  AddAlias("ProductSmallLogo", "validator32x32");
}

// What the stand-in xdg-open (tests/support/gui/bin) was asked to open, one
// line per request, in the tests' temporary home.
inline std::string OpenedURLsPath() { return std::string(std::getenv("HOME")) + "/opened.txt"; }

inline std::vector<std::string> OpenedURLs() {
  std::vector<std::string> lines;
  std::ifstream file(OpenedURLsPath());
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

inline void ClearOpenedURLs() { std::remove(OpenedURLsPath().c_str()); }

}  // namespace guitest

// Every wxTEST_DIALOG of the window tests reports through gtest.
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS guitest::TestModalHook
