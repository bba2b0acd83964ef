/*
 * Runs update checks on worker threads and presents their outcome in a dialog. At most one dialog
 * is current at a time, held in a file-level pointer that Create, Dismiss and the destructor keep
 * up to date. Start replaces any earlier thread, then either subscribes a forwarder so the
 * thread's end arrives as an event, or polls the thread under a progress dialog while yielding to
 * the event loop. OnNotification reads the ended thread's result and shows an error, the server's
 * HTML, or nothing.
 */
#include "wxUpdateCheck.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <chrono>
#include <thread>

#include "FWVersion.h"
#include "wxGUIApplication.h"

// ---- wxUpdateCheckThread ----

std::atomic<int> wxUpdateCheckThread::running{0};

wxUpdateCheckThread::wxUpdateCheckThread(std::string urlSuffix, std::string proxy)
    : urlSuffix(std::move(urlSuffix)), proxy(std::move(proxy)) {}

wxUpdateCheckThread::~wxUpdateCheckThread() { Stop(); }

int32_t wxUpdateCheckThread::Execute() {
  // The count drops again when the guard is destroyed, which also happens when RunUpdateCheck
  // throws.
  struct RunningMark {
    RunningMark() { ++running; }
    ~RunningMark() { --running; }
  } mark;
  answer = FWVersion::Instance().RunUpdateCheck(urlSuffix, proxy);
  return answer.newer ? 1 : 0;
}

// ---- wxUpdateCheckDialog ----

namespace {
wxUpdateCheckDialog* currentDialog = nullptr;
}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(wxUpdateCheckDialog, wxDialog);

wxBEGIN_EVENT_TABLE(wxUpdateCheckDialog, wxDialog)
  EVT_FW_NOTIFICATION(wxUpdateCheckDialog::OnNotification)
wxEND_EVENT_TABLE()

wxUpdateCheckDialog::~wxUpdateCheckDialog() {
  // The forwarder goes first so nothing more is posted to this dialog while it is torn down; the
  // thread is detached, not waited for, so a slow check does not hold up closing.
  forwarder.reset();
  if (thread != nullptr) thread->Detach();
  if (currentDialog == this) currentDialog = nullptr;
}

wxUpdateCheckDialog* wxUpdateCheckDialog::Current() { return currentDialog; }

bool wxUpdateCheckDialog::Create() {
  // The previous dialog's forwarder is withdrawn at once, so it posts
  // nothing more; the window itself goes at the next idle time.
  if (currentDialog != nullptr) {
    currentDialog->forwarder.reset();
    currentDialog->Dismiss();
  }
  currentDialog = this;
  // Titled like the check's other windows; a caption left empty looks broken.
  wxDialog::Create(wxTheApp->GetTopWindow(), wxID_ANY, _("Check for Updates"), wxDefaultPosition,
                   wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog");
  // Keeps the dialog's command events from propagating to the top window.
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  htmlWindow = new wxBrowserHtmlWindow(
      this, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
      wxHW_SCROLLBAR_AUTO | wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL, "htmlWindow");
  sizer->Add(htmlWindow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 0);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "button");
  buttonRow->Add(ok, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  ok->SetDefault();  // Enter closes the dialog
  ok->SetFocus();
  sizer->Add(buttonRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 0);
  SetSizerAndFit(sizer);
  Centre(wxBOTH);
  return true;
}

void wxUpdateCheckDialog::Start(const std::string& urlSuffix, const std::string& proxy,
                                bool interactive) {
  // An earlier check's forwarder is dropped before its thread is detached, so that thread's end no
  // longer reaches this dialog.
  forwarder.reset();
  wxTheApp->Yield(true);
  if (thread != nullptr) thread->Detach();
  thread = new wxUpdateCheckThread(urlSuffix, proxy);

  if (!interactive) {
    forwarder = std::make_unique<wxFWNotificationForwarder>();
    forwarder->target = this;
    // Subscribed before Run, so the end notification cannot come before there is a receiver.
    Subscribe(thread, forwarder.get());
    thread->Run();
    return;
  }

  thread->Run();
  auto* progress =
      new wxProgressTextDialog(nullptr, wxID_ANY, _("Check for Updates"), wxDefaultPosition,
                               wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  progress->EnableOthers(false);
  progress->Show(true);
  progress->Update(_("Connecting..."), 0, true);
  waiting = true;
  // Polls every 20 milliseconds, yielding so Cancel and other events are handled; waiting stays
  // true meanwhile, so StartUpdateCheck leaves this dialog in place.
  while (!thread->IsFinished()) {
    if (progress->WasCancelled()) {
      progress->Destroy();
      // The thread keeps running; Dismiss leads to the destructor, which detaches it.
      Dismiss();
      return;
    }
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  waiting = false;
  progress->Destroy();

  // Results 1 and -1 both go through OnNotification with a made-up end event, so newer versions
  // and errors are reported the same way in both modes.
  if (thread->Wait() != 0) {
    wxFWNotificationEvent ended(FWNotification(FWThread::kEventReturned));
    OnNotification(ended);
    return;
  }
  // TRANSLATORS: [ProductName] stands for the product's name; keep it as it is.
  ShowMessage(FWVersion::Instance().Expand(ToUtf8(_("Your [ProductName] version is up-to-date."))),
              wxOK | wxICON_INFORMATION, GetParent());
  Dismiss();
}

void wxUpdateCheckDialog::OnNotification(wxFWNotificationEvent& event) {
  if (event.GetNotification().GetCode() != FWThread::kEventReturned || thread == nullptr) return;
  const int32_t result = thread->Wait();
  if (result == -1) {
    ShowMessage(_("Check for Updates:") + "\n" + FromUtf8(thread->GetError().GetMessage()),
                wxOK | wxICON_ERROR, GetParent());
  } else if (result != 0) {
    htmlWindow->SetPage(FromUtf8(thread->GetAnswer().text));
    ShowModal();
  }
  // Reached for every ended check, including result 0, which an automatic check thus ends with no
  // window at all.
  Dismiss();
}

void wxUpdateCheckDialog::Dismiss() {
  if (currentDialog == this) currentDialog = nullptr;
  Destroy();
}

void StartUpdateCheck(const std::string& urlSuffix, const std::string& proxy, bool interactive) {
  // The events that the waiting check lets through may start another check
  // (the first idle event starts the automatic one); replacing the waiting
  // dialog would destroy it under its own polling loop.
  const wxUpdateCheckDialog* current = wxUpdateCheckDialog::Current();
  if (current != nullptr && current->IsWaiting()) return;
  auto* dialog = new wxUpdateCheckDialog;
  dialog->Create();
  dialog->Start(urlSuffix, proxy, interactive);
}
