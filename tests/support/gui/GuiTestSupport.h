#pragma once
// Helpers of the window tests: a main window built as the program builds it,
// closing windows as the user does, running the event loop until something
// happened, the program's pictures, the addresses the tests opened, and a
// wxTEST_DIALOG hook that turns unexpected dialogs into test failures.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EmbeddedImages.h"
#include "FWFile.h"
#include "FWNotification.h"
#include "MainWindow.h"
#include "ValidatorPreferences.h"
#include "ValidatorReflection.h"
#include "wxGUIApplication.h"

namespace guitest {

// Lets wxWidgets handle what is pending: events, idle processing and the
// windows waiting for their delayed destruction.
inline void ProcessPending() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop != nullptr) {
    while (loop->Pending()) loop->Dispatch();
  }
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// Runs a temporary event loop until done answers true or timeout passes;
// answers done().
inline bool RunUntil(const std::function<bool()>& done,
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

// The main window as CreateMainWindow builds it; the data folder and the
// class registration happen once per process.
inline MainWindow* OpenMainWindow() {
  static std::once_flag once;
  std::call_once(once, [] {
    FWNotification error;
    FWFile::MakeDirectory(error, PreferencesFolderPath(), true);
    RegisterPreferencesClass();
  });
  return new MainWindow;
}

// Closes the window as its close box does and lets wxWidgets destroy it.
inline void CloseWindow(wxFrame* frame) {
  frame->Close(true);
  ProcessPending();
}

// Sends a menu or tool command to the window as a click would.
inline void Command(wxWindow* window, int id, wxEventType type = wxEVT_MENU) {
  wxCommandEvent event(type, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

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

// The hook of wxTEST_DIALOG for these tests: a dialog that was not expected
// is a test failure and is answered with wxID_CANCEL at once, so no test
// waits for a user. Use it as
//   #define wxTEST_DIALOG_HOOK_CLASS guitest::TestingModalHook
// before the first include of wx/testing.h, or on its own to fail on every
// modal dialog shown while it lives:
//   guitest::TestingModalHook noDialogs(__FILE__, __LINE__);
class TestingModalHook : public wxTestingModalHook {
 public:
  TestingModalHook(const char* file, int line, const char* function = nullptr)
      : wxTestingModalHook(file, line, function), file(file), line(line) {}

 protected:
  int Enter(wxDialog* dialog) override {
    const int answer = wxTestingModalHook::Enter(dialog);
    return answer != wxID_NONE ? answer : wxID_CANCEL;
  }
  void ReportFailure(const wxString& message) override {
    ADD_FAILURE_AT(file, line) << message.utf8_str();
  }

 private:
  const char* file;
  int line;
};

}  // namespace guitest
