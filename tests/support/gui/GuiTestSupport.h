#pragma once
// Helpers of the window tests: a main window built as the program builds it,
// closing windows as the user does, and running the event loop until
// something happened.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FWFile.h"
#include "FWNotification.h"
#include "MainWindow.h"
#include "ValidatorPreferences.h"
#include "ValidatorReflection.h"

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

}  // namespace guitest
