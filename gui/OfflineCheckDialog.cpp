#include "OfflineCheckDialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "FWException.h"
#include "wxGUIApplication.h"

wxString OfflineCheckProgressText(size_t checked, size_t total) {
  // TRANSLATORS: the progress of the offline check: "Checking 12 of 300 numbers...".
  return wxString::Format(
      wxPLURAL("Checking %s of %s number...", "Checking %s of %s numbers...", total),
      GroupedDigits(checked), GroupedDigits(total));
}

// ---- OfflineCheckThread ----

OfflineCheckThread::~OfflineCheckThread() { Stop(); }

std::optional<ValidatorOfflineCheckedList> OfflineCheckThread::TakeResults() {
  Wait();
  return std::move(results);
}

int32_t OfflineCheckThread::Execute() {
  results = model.CheckNumbersOffline([this](size_t done, size_t all) {
    if (IsKillRequested()) return false;
    checked = done;
    total = all;
    Publish(FWNotification(kEventProgress));
    return !cancelRequested.load();
  });
  return results.has_value() ? 0 : 1;
}

// ---- OfflineCheckDialog ----

wxBEGIN_EVENT_TABLE(OfflineCheckDialog, wxProgressTextDialog)
  EVT_FW_NOTIFICATION(OfflineCheckDialog::OnNotification)
  EVT_BUTTON(wxID_CANCEL, OfflineCheckDialog::OnCancel)
  EVT_CLOSE(OfflineCheckDialog::OnClose)
wxEND_EVENT_TABLE()

OfflineCheckDialog::OfflineCheckDialog(wxWindow* parent, const ValidatorListModel& model,
                                       Finished finished, std::function<void()> ended)
    : wxProgressTextDialog(parent, wxID_ANY, _("Check Numbers Offline"), wxDefaultPosition,
                           wxDefaultSize, wxCAPTION),
      finished(std::move(finished)),
      ended(std::move(ended)),
      thread(model) {
  const size_t total = model.GetRecordCount();
  ArrangeFor(total);
  ShowProgress(0, total);
  forwarder.target = this;
  Subscribe(&thread, &forwarder);
  EnableOthers(false);
  Show(true);
  CallAfter([this] { Start(); });
}

void OfflineCheckDialog::Start() {
  try {
    thread.Run();
  } catch (const FWException& failure) {
    // No worker will end the check: the dialog ends here.
    Hide();
    ShowMessage(
        _("The offline check could not be started:") + "\n" + FromUtf8(failure.GetMessage()),
        wxOK | wxICON_ERROR, GetParent());
    ended();
    Destroy();
  }
}

void OfflineCheckDialog::ArrangeFor(size_t total) {
  ShowGauge();
  // The figures are widest at the end. The line around the text keeps the
  // minimum size it was added with, so it is widened itself.
  wxStaticText* label = GetTextLabel();
  label->SetMinSize(wxSize(label->GetTextExtent(OfflineCheckProgressText(total, total)).x, -1));
  wxWindow* line = label->GetParent();
  line->InvalidateBestSize();
  line->SetMinSize(wxSize(line->GetBestSize().x, line->GetMinSize().y));
  GetSizer()->SetSizeHints(this);
  Centre(wxBOTH);
}

void OfflineCheckDialog::ShowProgress(size_t checked, size_t total) {
  // Not the framework's Update, which lets the toolkit handle pending events:
  // the worker's end, handled in there, would show the information dialog
  // and destroy this one from inside this handler.
  GetTextLabel()->SetLabel(OfflineCheckProgressText(checked, total));
  wxGauge* gauge = GetGauge();
  const size_t range = static_cast<size_t>(gauge->GetRange());
  gauge->SetValue(static_cast<int>(total == 0 ? range : checked * range / total));
}

void OfflineCheckDialog::OnNotification(wxFWNotificationEvent& event) {
  const FWNotification notification = event.GetNotification();
  const bool isEvent = notification.GetSeverity() == FWNotification::Event;
  if (isEvent && notification.GetCode() == OfflineCheckThread::kEventProgress) {
    ShowProgress(thread.CheckedCount(), thread.TotalCount());
  } else if (!isEvent || notification.GetCode() == FWThread::kEventReturned) {
    // A notification that is no event is the body's failure.
    Finish();
  }
}

void OfflineCheckDialog::OnCancel(wxCommandEvent&) { CancelCheck(); }

void OfflineCheckDialog::OnClose(wxCloseEvent& event) {
  if (event.CanVeto()) event.Veto();
  CancelCheck();
}

void OfflineCheckDialog::CancelCheck() {
  thread.Cancel();
  // Disabled, the button also tells WasCancelled that it was pressed.
  FindWindow(wxID_CANCEL)->Disable();
}

void OfflineCheckDialog::Finish() {
  std::optional<ValidatorOfflineCheckedList> results = thread.TakeResults();
  Hide();
  if (thread.GetExitCode() == -1) {
    ShowMessage(_("Check Numbers Offline:") + "\n" + FromUtf8(thread.GetError().GetMessage()),
                wxOK | wxICON_ERROR, GetParent());
  } else if (results.has_value()) {
    finished(std::move(*results));
  }
  ended();
  Destroy();
}
