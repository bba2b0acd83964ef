#pragma once
// The update check in the GUI: wxUpdateCheckThread runs FWVersion's check on a
// worker thread; wxUpdateCheckDialog starts it and shows the outcome.
//
// Interactive checks wait with a progress dialog (Cancel abandons the check)
// and report every outcome: up to date, a newer version (the server's HTML in
// the dialog), or the error. Automatic checks run in the background, receive
// the thread's notifications through a wxFWNotificationForwarder, and show the
// dialog only when a newer version exists.
//
// Thread rules: the dialog lives on the GUI thread. The thread's body reads
// the product information and writes only its own thread object's answer,
// which its dialog reads once the body has ended (Wait). A check that a new
// one replaces goes on detached and touches nothing of the new one.

#include <wx/dialog.h>

#include <atomic>
#include <memory>
#include <string>

#include "FWThread.h"
#include "FWVersion.h"
#include "wxtools.h"

class wxUpdateCheckThread : public FWThread {
 public:
  wxUpdateCheckThread(std::string urlSuffix, std::string proxy);
  // Kills a running check first: the body uses the members.
  ~wxUpdateCheckThread() override;

  // How many check bodies are running in the process now.
  static int RunningCount() { return running.load(); }

  // The server's answer; read it only once the body has returned 0 or 1
  // (Wait), because the body writes it.
  const FWUpdateAnswer& GetAnswer() const { return answer; }

 protected:
  // 1 when the server announces a newer version, 0 when not; a failure
  // leaves -1 and the thread's error.
  int32_t Execute() override;

 private:
  std::string urlSuffix;  // appended to the update URL
  std::string proxy;      // host[:port], or empty for a direct connection
  FWUpdateAnswer answer;  // this check's own; no other check writes it

  static std::atomic<int> running;
};

class wxUpdateCheckDialog : public wxDialog {
 public:
  wxUpdateCheckDialog() = default;
  // Deletes the forwarder, detaches a thread that may still run, and stops
  // being the current dialog.
  ~wxUpdateCheckDialog() override;

  // The dialog of the check in progress, or null.
  static wxUpdateCheckDialog* Current();

  // Destroys the current dialog, if any, and builds this one (hidden) as a
  // child of the application's top window; it becomes the current dialog.
  bool Create();
  // Starts a check; see the file comment. An interactive check returns when
  // it is over, and this dialog is destroyed by then.
  void Start(const std::string& urlSuffix, const std::string& proxy, bool interactive);
  // The thread's notifications: on its normal end (code 2) shows the outcome
  // and destroys the dialog; other codes are ignored.
  void OnNotification(wxFWNotificationEvent& event);

  wxBrowserHtmlWindow* GetHtmlWindow() const { return htmlWindow; }
  // Whether an interactive check waits for its thread in Start.
  bool IsWaiting() const { return waiting; }

 private:
  // Stops being the current dialog and destroys the window at the next idle
  // time (wxWidgets' delayed destruction).
  void Dismiss();

  std::unique_ptr<wxFWNotificationForwarder> forwarder;
  wxUpdateCheckThread* thread = nullptr;  // detached, not deleted, when the dialog goes
  wxBrowserHtmlWindow* htmlWindow = nullptr;
  bool waiting = false;

  wxDECLARE_DYNAMIC_CLASS(wxUpdateCheckDialog);
  wxDECLARE_EVENT_TABLE();
};

// Starts an update check in a new wxUpdateCheckDialog, unless the user waits
// for an interactive check now: that one goes on and reports.
void StartUpdateCheck(const std::string& urlSuffix, const std::string& proxy, bool interactive);
