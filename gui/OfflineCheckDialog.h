#pragma once
// The offline check of the loaded list in the window: OfflineCheckThread runs
// the model's check on a worker thread; OfflineCheckDialog starts it, shows
// its progress with a gauge and "Checking n of N numbers...", lets the user
// cancel it, and hands the results to the window when it completes.
//
// While the check runs the dialog keeps the rest of the program disabled, so
// no command can change the model that the worker reads; the dialog itself
// stays live for Cancel. The window starts it in turn with its list work
// (ListWork::StartOutside), which waits for the dialog's end.
//
// Thread rules: the dialog lives on the GUI thread. The worker reads the
// model and writes the progress figures and the results; the dialog reads
// the figures when the worker's progress notification arrives through a
// wxFWNotificationForwarder, and the results only after the body has ended
// (Wait).

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FWThread.h"
#include "ValidatorListModel.h"
#include "wxtools.h"

class wxGauge;

// "Checking 12 of 300 numbers...", the figures grouped as the user's locale
// groups digits.
wxString OfflineCheckProgressText(size_t checked, size_t total);

class OfflineCheckThread : public FWThread {
 public:
  // Published on the worker with each progress report of the check.
  static constexpr int32_t kEventProgress = 10;

  explicit OfflineCheckThread(const ValidatorListModel& model) : model(model) {}
  // Kills a running check first: the body uses the members.
  ~OfflineCheckThread() override;

  // Makes the check stop at its next progress report, without results.
  void Cancel() { cancelRequested = true; }
  // The figures of the last progress report.
  size_t CheckedCount() const { return checked.load(); }
  size_t TotalCount() const { return total.load(); }
  // Waits for the body to return; then the results in record order, or
  // nothing when the check was cancelled or failed.
  std::optional<ValidatorOfflineCheckedList> TakeResults();

 protected:
  // 0 when the check completed, 1 when it was cancelled.
  int32_t Execute() override;

 private:
  const ValidatorListModel& model;
  std::atomic<size_t> checked{0};
  std::atomic<size_t> total{0};
  std::atomic<bool> cancelRequested{false};
  std::optional<ValidatorOfflineCheckedList> results;  // read after Wait only
};

class OfflineCheckDialog : public wxProgressTextDialog {
 public:
  using Finished = std::function<void(ValidatorOfflineCheckedList results)>;

  // Shows the dialog over parent, disables parent, and starts checking the
  // numbers of model once the event loop runs again: a Cancel pressed before
  // then is seen by the worker's first report. When the check has ended the
  // dialog hides, enabling parent again, and destroys itself; finished is
  // called in between with the results when the check completed, a failure
  // is shown in a message box, and a cancelled check leaves nothing behind.
  // A worker that cannot be started ends the dialog the same way, its
  // failure shown. ended is called last, once the dialog is done with
  // model, whatever the outcome.
  // model must outlive the dialog. Create it with new.
  OfflineCheckDialog(wxWindow* parent, const ValidatorListModel& model, Finished finished,
                     std::function<void()> ended);

 private:
  // Starts the worker; when the system refuses it, says so and goes.
  void Start();
  // Shows the figures as text and on the gauge.
  void ShowProgress(size_t checked, size_t total);
  // The worker's notifications: progress reports, its end and its failure.
  void OnNotification(wxFWNotificationEvent& event);
  // Shows the gauge and widens the text line, which the framework's dialog
  // keeps at a fixed width, for total's figures.
  void ArrangeFor(size_t total);
  void OnCancel(wxCommandEvent& event);
  // Closing the dialog cancels the check; the dialog goes when the worker
  // has stopped.
  void OnClose(wxCloseEvent& event);
  void CancelCheck();
  // Takes the results once the body has ended and hands them on.
  void Finish();

  Finished finished;
  std::function<void()> ended;
  OfflineCheckThread thread;
  // Declared after the thread: it is unlinked before the thread is stopped.
  wxFWNotificationForwarder forwarder;

  wxDECLARE_EVENT_TABLE();
};
