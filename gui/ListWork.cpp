#include "ListWork.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <utility>

#include "CommandRegistry.h"
#include "FWException.h"
#include "FWFile.h"
#include "wxGUIApplication.h"

namespace {

// The widest the progress dialog's status line grows for its text; a longer
// text is shortened, with the whole text as the tooltip.
constexpr int kWidestText = 480;

// Thrown through FWFile::ReplaceContent when a save is cancelled, so that the
// file stays as it was.
struct SaveCancelled {};

// "37 %": the share of a file read, in the user's language.
wxString PercentText(int percent) {
  // TRANSLATORS: the share of a list file read so far, such as "37 %".
  return wxString::Format(_("%d %%"), percent);
}

std::string FileName(const std::string& path) {
  return FWFile::FileNamePart(path, FWFile::Separator);
}

}  // namespace

// ---- ListWorkThread ----

ListWorkThread::~ListWorkThread() {
  Cancel();
  Stop();
}

void ListWorkThread::Cancel() {
  cancelled = true;
  std::lock_guard<std::mutex> guard(lock);
  released.notify_all();
}

bool ListWorkThread::HasWorked() const {
  std::lock_guard<std::mutex> guard(lock);
  return worked;
}

void ListWorkThread::ResultTaken() {
  std::lock_guard<std::mutex> guard(lock);
  resultTaken = true;
  released.notify_all();
}

int32_t ListWorkThread::Execute() {
  const ValidatorListModel::Progress progress = [this](uint64_t read, uint64_t size) {
    bytesRead = read;
    byteCount = size;
    return !cancelled.load();
  };
  bool done = false;
  try {
    done = work(progress);
  } catch (...) {
    workReturned = true;
    work = nullptr;  // what the work built so far goes on this thread
    throw;
  }
  // Not at the progress report that saw Cancel: the work's own threads may
  // read the list until it returns.
  workReturned = true;
  if (done) {
    {
      std::lock_guard<std::mutex> guard(lock);
      worked = true;
    }
    Publish(FWNotification(kEventWorked));
    std::unique_lock<std::mutex> guard(lock);
    released.wait(guard, [this] { return resultTaken || cancelled.load(); });
  }
  work = nullptr;
  return done ? 0 : 1;
}

// ---- ListWork ----

ListWork::ListWork(wxWindow* window) : window(window), dialogTimer(this), pollTimer(this) {
  Bind(wxEVT_FW_NOTIFICATION, &ListWork::OnNotification, this);
  Bind(wxEVT_TIMER, &ListWork::OnDialogTimer, this, dialogTimer.GetId());
  Bind(wxEVT_TIMER, &ListWork::OnPollTimer, this, pollTimer.GetId());
  // Once the window is complete: showing a dialog made beforehand takes the
  // event loop a moment only.
  CallAfter([this] { CreateDialog(); });
}

ListWork::~ListWork() {
  dialogTimer.Stop();
  pollTimer.Stop();
  if (dialog != nullptr) {
    dialog->Unbind(wxEVT_BUTTON, &ListWork::OnCancel, this, wxID_CANCEL);
    dialog->Destroy();
  }
  if (running != nullptr) running->thread.Cancel();
  running.reset();
  ending.clear();
}

bool ListWork::EndingWorkStopped() const {
  return std::all_of(ending.begin(), ending.end(), [](const std::unique_ptr<Runner>& runner) {
    return !runner->readsList || runner->thread.HasStopped();
  });
}

void ListWork::Start(ListJob next) {
  waiting.emplace_back(std::move(next));
  StartNext();
}

void ListWork::StartOutside(std::function<void(Done done)> start) {
  waiting.emplace_back(std::move(start));
  StartNext();
}

void ListWork::StartNext() {
  // A cancelled job's work may still read the list: what waits starts once
  // it has stopped (Check looks again).
  while (running == nullptr && !outsideRunning && !waiting.empty() && EndingWorkStopped()) {
    Turn next = std::move(waiting.front());
    waiting.pop_front();
    if (auto* start = std::get_if<std::function<void(Done done)>>(&next)) {
      StartOutsideNow(*start);
    } else {
      StartJob(std::get<ListJob>(std::move(next)));
    }
  }
}

void ListWork::StartOutsideNow(const std::function<void(Done done)>& start) {
  outsideRunning = true;
  const uint64_t turn = ++outsideTurns;
  start([self = wxWeakRef<ListWork>(this), turn] {
    if (!self || !self->outsideRunning || self->outsideTurns != turn) return;
    self->outsideRunning = false;
    self->StartNext();
  });
}

void ListWork::StartJob(ListJob next) {
  job = std::move(next);
  running = std::make_unique<Runner>(std::move(job.work), job.readsList);
  running->forwarder.target = this;
  Subscribe(&running->thread, &running->forwarder);
  // No command may change the list while the work reads it.
  window->Disable();
  wxBeginBusyCursor();
  busyCursor = true;
  running->thread.Run();
  dialogTimer.StartOnce(static_cast<int>(kDialogDelay.count()));
  pollTimer.Start(static_cast<int>(kPollInterval.count()));
}

void ListWork::Cancel() {
  if (running == nullptr) return;
  running->thread.Cancel();
  ending.push_back(std::move(running));
  Finish([](ListJob& ended) {
    if (ended.cancelled) ended.cancelled();
  });
}

void ListWork::Check() {
  // Threads of cancelled jobs, and of completed ones that released what
  // their results replaced, go once they have ended.
  std::erase_if(ending,
                [](const std::unique_ptr<Runner>& runner) { return runner->thread.IsFinished(); });
  StartNext();
  if (running != nullptr) {
    ListWorkThread& thread = running->thread;
    if (thread.HasWorked()) {
      Finish([&thread](ListJob& ended) {
        ended.completed();
        // The callbacks go first: the thread then releases the last of what
        // the result replaced.
        std::function<void()> then = std::move(ended.then);
        ended = ListJob();
        thread.ResultTaken();
        if (then) then();
      });
    } else if (thread.IsFinished()) {
      // A body that ended without its result failed (or, answering its own
      // progress, was cancelled).
      const int32_t exitCode = thread.GetExitCode();
      const FWNotification failure = thread.GetError();
      Finish([exitCode, failure](ListJob& ended) {
        if (exitCode == -1) {
          if (ended.failed) ended.failed(failure);
        } else if (ended.cancelled) {
          ended.cancelled();
        }
      });
    }
  }
  if (running == nullptr && ending.empty()) pollTimer.Stop();
}

void ListWork::Finish(const std::function<void(ListJob& job)>& report) {
  dialogTimer.Stop();
  CloseDialog();
  EndBusyCursor();
  window->Enable();
  ListJob ended = std::move(job);
  job = ListJob();
  // The runner is kept until its thread has ended.
  if (running != nullptr) ending.push_back(std::move(running));
  // A job started by the report (the load after a save over the list), or
  // in an event loop the report runs (a dialog), starts there and then, in
  // turn after those that waited, not once the report has returned.
  report(ended);
  StartNext();
}

void ListWork::CreateDialog() {
  if (dialog != nullptr) return;
  dialog = new wxProgressTextDialog(window, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE);
  dialog->Bind(wxEVT_BUTTON, &ListWork::OnCancel, this, wxID_CANCEL);
  dialog->ShowGauge();
  narrowestText = dialog->GetTextLabel()->GetSize().x;
}

void ListWork::ShowDialog() {
  CreateDialog();
  dialog->SetTitle(job.title);
  // The status line is as wide as the text, within its bounds. The line
  // around the text keeps the minimum size it was added with, so it is sized
  // itself.
  wxStaticText* label = dialog->GetTextLabel();
  // Room for the percentage read after the text.
  const int percentWidth = label->GetTextExtent(" " + PercentText(100)).x;
  const int width = std::clamp(label->GetTextExtent(job.text).x + percentWidth, narrowestText,
                               std::max(narrowestText, kWidestText));
  if (width != label->GetSize().x) {
    label->SetMinSize(wxSize(width, -1));
    wxWindow* line = label->GetParent();
    line->SetMinSize(wxSize(-1, line->GetMinSize().y));
    line->InvalidateBestSize();
    line->SetMinSize(wxSize(line->GetBestSize().x, line->GetMinSize().y));
    dialog->GetSizer()->SetSizeHints(dialog);
    dialog->Layout();
  }
  shownText = ShortenPath(job.text, label, width - percentWidth);
  label->SetLabel(shownText);
  label->SetToolTip(shownText != job.text ? job.text : wxString());
  ShowProgress();
  dialog->Centre(wxBOTH);
  // The busy cursor would hide that Cancel can be pressed.
  EndBusyCursor();
  dialog->EnableOthers(false);
  dialog->Show(true);
  dialogShown = true;
}

void ListWork::ShowProgress() {
  if (!dialogShown || running == nullptr) return;
  const uint64_t read = running->thread.BytesRead();
  const uint64_t size = running->thread.ByteCount();
  wxGauge* gauge = dialog->GetGauge();
  wxStaticText* label = dialog->GetTextLabel();
  if (size > 0 && read < size) {
    const int percent = static_cast<int>(read * 100 / size);
    gauge->SetValue(percent * gauge->GetRange() / 100);
    label->SetLabel(shownText + " " + PercentText(percent));
  } else {
    // A pipe, whose size is unknown, or the checking after the reading.
    gauge->Pulse();
    label->SetLabel(shownText);
  }
}

void ListWork::EndBusyCursor() {
  if (!busyCursor) return;
  wxEndBusyCursor();
  busyCursor = false;
}

void ListWork::CloseDialog() {
  if (!dialogShown) return;
  dialog->Hide();
  dialogShown = false;
}

void ListWork::OnNotification(wxFWNotificationEvent&) { Check(); }

void ListWork::OnDialogTimer(wxTimerEvent&) {
  if (running != nullptr && !dialogShown) ShowDialog();
}

void ListWork::OnPollTimer(wxTimerEvent&) {
  ShowProgress();
  Check();
}

void ListWork::OnCancel(wxCommandEvent&) { Cancel(); }

// ---- The jobs ----

ListJob LoadListJob(const std::string& path, std::function<void(ValidatorListModel& loaded)> take,
                    ValidatorView view) {
  auto loaded = std::make_shared<ValidatorListModel>();
  ListJob job;
  job.title = _("Check List");
  job.text = wxString::Format(_("Reading %s..."), FromUtf8(FileName(path)));
  job.readsList = false;
  job.work = [loaded, path, view](const ValidatorListModel::Progress& progress) {
    FWNotification error;
    switch (loaded->Load(path, error, progress, view)) {
      case ValidatorListModel::LoadResult::Loaded:
        return true;
      case ValidatorListModel::LoadResult::Cancelled:
        return false;
      case ValidatorListModel::LoadResult::Failed:
        break;
    }
    FW_RAISE(error);
  };
  job.completed = [loaded, take = std::move(take)] { take(*loaded); };
  return job;
}

ListJob CloseListJob(const ValidatorListModel& model,
                     std::function<void(ValidatorListModel& empty)> take) {
  auto empty = std::make_shared<ValidatorListModel>();
  ListJob job;
  job.title = _("Close List");
  job.text = wxString::Format(_("Closing %s..."), FromUtf8(FileName(model.GetFilePath())));
  job.readsList = false;
  // The work holds the model to the end, so that the list it then has goes
  // with the work on its thread.
  job.work = [empty](const ValidatorListModel::Progress&) { return empty != nullptr; };
  job.completed = [empty, take = std::move(take)] { take(*empty); };
  return job;
}

ListJob ViewJob(const ValidatorListModel& model, int commandId,
                std::function<void(ValidatorListModel::PreparedView& prepared)> take) {
  const ValidatorPhoneNumberSelector& selector = ValidatorViewOfCommand(commandId)->selector;
  auto prepared = std::make_shared<ValidatorListModel::PreparedView>();
  ListJob job;
  job.title = wxStripMenuCodes(CommandRegistry::Instance().Label(commandId));
  // A view change reads the list file again.
  job.text = wxString::Format(_("Reading %s..."), FromUtf8(FileName(model.GetFilePath())));
  job.work = [&model, &selector, prepared](const ValidatorListModel::Progress& progress) {
    return model.PrepareView(selector, *prepared, progress);
  };
  job.completed = [prepared, take = std::move(take)] { take(*prepared); };
  return job;
}

ListJob OrderJob(const ValidatorListModel& model, const ValidatorPhoneNumberSelector& selector,
                 const ValidatorViewOrder& order,
                 std::function<void(ValidatorListModel::PreparedView& prepared)> take) {
  auto prepared = std::make_shared<ValidatorListModel::PreparedView>();
  ListJob job;
  job.title = _("Sort and Filter");
  job.text =
      wxString::Format(_("Arranging the rows of %s..."), FromUtf8(FileName(model.GetFilePath())));
  job.work = [&model, &selector, order, prepared](const ValidatorListModel::Progress& progress) {
    return model.PrepareOrder(selector, order, *prepared, progress);
  };
  job.completed = [prepared, take = std::move(take)] { take(*prepared); };
  return job;
}

ListJob FindJob(const ValidatorListModel& model, const std::string& text, int32_t from,
                bool forward, std::function<void(int32_t row)> take) {
  auto found = std::make_shared<int32_t>(-1);
  ListJob job;
  job.title = _("Find");
  job.text = wxString::Format(_("Looking for %s..."), FromUtf8(text));
  job.work = [&model, text, from, forward, found](const ValidatorListModel::Progress& progress) {
    return model.FindRow(text, from, forward, *found, progress);
  };
  job.completed = [found, take = std::move(take)] { take(*found); };
  return job;
}

ListJob FileCheckJob(const ValidatorListModel& model, std::function<void(bool matches)> take) {
  auto matches = std::make_shared<bool>(false);
  ListJob job;
  job.title = _("Save View As List");
  job.text = wxString::Format(_("Reading %s..."), FromUtf8(FileName(model.GetFilePath())));
  job.work = [&model, matches](const ValidatorListModel::Progress& progress) {
    return model.ReadFileMatches(*matches, progress);
  };
  job.completed = [matches, take = std::move(take)] { take(*matches); };
  return job;
}

ListJob SaveViewJob(const ValidatorListModel& model, const std::string& path) {
  ListJob job;
  job.title = _("Save View As List");
  job.text = wxString::Format(_("Saving %s..."), FromUtf8(FileName(path)));
  // A view whose list changed on disk is no list: the file keeps what it had.
  const FWNotification notAList(ToUtf8(ListChangedOnDiskText(model.GetFilePath())),
                                kFWEOperationDenied, FWNotification::Exception);
  job.work = [&model, path, notAList](const ValidatorListModel::Progress& progress) {
    FWNotification error;
    uint64_t written = 0;
    try {
      const bool saved =
          FWFile::ReplaceContent(error, path, [&](const FWFile::ContentWriter& write) {
            const bool wrote = model.WriteViewText([&](std::string_view piece) {
              written += piece.size();
              if (!progress(written, 0)) throw SaveCancelled();
              return write(piece);
            });
            if (!wrote) FW_RAISE(notAList);
          });
      if (!saved) FW_RAISE(error);
    } catch (const SaveCancelled&) {
      return false;
    }
    return true;
  };
  return job;
}

// ---- The summary ----

wxString ListChangedOnDiskText(const std::string& path) {
  return wxString::Format(_("The list %s has changed on disk since it was checked.\n"
                            "Check the list again, then save the view."),
                          FromUtf8(path));
}

wxString ViewCommandName(int commandId) {
  switch (commandId) {
    case kCommandShowBads:
      return _("Bad Numbers");
    case kCommandShowDuplicates:
      return _("Duplicates");
    case kCommandShowNeedValidate:
      return _("Need Validate");
    default:
      return _("All");
  }
}

wxString ListSummaryText(const ValidatorListModel& model, const wxString& viewName) {
  const ValidatorListModel::Counts& counts = model.GetCounts();
  const uint64_t rows = static_cast<uint64_t>(model.GetNumberRows());
  const wxString dot = wxString::FromUTF8(" \u00b7 ");
  // TRANSLATORS: the parts of the status bar's summary of a list, such as
  // "1,000 lines · 12 duplicates · 3 bad · 985 to validate · showing All (997)".
  return wxString::Format(wxPLURAL("%s line", "%s lines", counts.lines),
                          GroupedDigits(counts.lines)) +
         dot +
         wxString::Format(wxPLURAL("%s duplicate", "%s duplicates", counts.duplicates),
                          GroupedDigits(counts.duplicates)) +
         dot +
         wxString::Format(wxPLURAL("%s bad", "%s bad", counts.bad), GroupedDigits(counts.bad)) +
         dot + wxString::Format(_("%s to validate"), GroupedDigits(counts.needValidation)) + dot +
         (model.GetViewOrder().IsFiltered()
              ? wxString::Format(_("showing %s of %s (%s)"), GroupedDigits(rows),
                                 GroupedDigits(model.GetUnfilteredRowCount()), viewName)
              : wxString::Format(_("showing %s (%s)"), viewName, GroupedDigits(rows)));
}
