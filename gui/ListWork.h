#pragma once
// The long work on the main window's list, off the GUI thread: loading a
// list, changing the view, saving a view. ListWork runs one ListJob at a time
// on a ListWorkThread so that the window goes on painting. The window is
// disabled while a job runs; a job that takes longer than half a second shows
// a progress dialog with its text, a gauge of the bytes read with their
// percentage after the text ("Reading numbers.csv... 37 %") and Cancel.
// Cancel (the button, Escape, closing the dialog) hands the window back at
// once with everything as it was: the job's result, which it builds apart
// from what the window shows, is dropped, and its thread stops at its next
// progress report and ends in the background. Until the work of a
// cancelled view change or save has stopped it may still read the list, so
// nothing that changes the list happens meanwhile: the next job, and work on
// the list outside ListWork (the offline check), wait for it.
//
// A completed job's result is taken over on the GUI thread; what it replaced
// (a whole list, a view) is released afterwards on the job's thread, since
// freeing a big list takes a while.
//
// Thread rules: ListWork and the job's callbacks live on the GUI thread; the
// job's work runs on its thread and must only read what the GUI thread may
// read meanwhile (the window only paints then). The thread's progress figures
// are atomic; the GUI thread reads them every kPollInterval.

#include <wx/event.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "FWThread.h"
#include "ValidatorListModel.h"
#include "wxtools.h"

// One piece of work on the list.
struct ListJob {
  using Work = std::function<bool(const ValidatorListModel::Progress& progress)>;

  wxString title;  // of the progress dialog
  wxString text;   // its status line, such as "Reading numbers.csv..."
  // On the job's thread: does the work, reporting to progress, and answers
  // true once done, false when progress answered false. Throws on failure.
  Work work;
  // Whether work reads the window's list (a load builds a list of its own):
  // after a Cancel, nothing changes the list until such work has stopped.
  bool readsList = true;
  // On the GUI thread, once work is done: makes its result current. What
  // the result replaced is released when it returns, so it holds nothing of
  // the result's and shows no dialog.
  std::function<void()> completed;
  // On the GUI thread after completed, once the window is handed back: what
  // follows the job, such as a dialog.
  std::function<void()> then;
  // On the GUI thread when work threw, with its failure.
  std::function<void(const FWNotification& failure)> failed;
  // On the GUI thread when the job was cancelled.
  std::function<void()> cancelled;
};

// The thread of one job.
class ListWorkThread : public FWThread {
 public:
  // Published once the work is done and its result waits to be taken.
  static constexpr int32_t kEventWorked = 10;

  explicit ListWorkThread(ListJob::Work work) : work(std::move(work)) {}
  // Cancels, then waits for the body: the body uses the members.
  ~ListWorkThread() override;

  // The work stops at its next progress report, and a body that waits for
  // its result to be taken lets go of it.
  void Cancel();
  // Whether the work is done and its result waits to be taken.
  bool HasWorked() const;
  // Whether the work has returned, done, cancelled or failed, and so reads
  // nothing any more (the body may still be freeing what it built or what
  // its result replaced).
  bool HasStopped() const { return workReturned.load() || IsFinished(); }
  // The GUI thread took the result: the body releases the work, with what
  // the result replaced, and ends.
  void ResultTaken();
  // The progress figures last reported: bytes read and the size of what is
  // read, 0 when unknown.
  uint64_t BytesRead() const { return bytesRead.load(); }
  uint64_t ByteCount() const { return byteCount.load(); }

 protected:
  // 0 when the work was done, 1 when it was cancelled.
  int32_t Execute() override;

 private:
  ListJob::Work work;
  std::atomic<uint64_t> bytesRead{0};
  std::atomic<uint64_t> byteCount{0};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> workReturned{false};
  mutable std::mutex lock;
  std::condition_variable released;  // the result was taken or the job cancelled
  bool worked = false;               // guarded by lock, as is resultTaken
  bool resultTaken = false;
};

class ListWork : public wxEvtHandler {
 public:
  static constexpr std::chrono::milliseconds kDialogDelay{500};
  static constexpr std::chrono::milliseconds kPollInterval{50};

  // window: disabled while a job runs, the parent of the progress dialog;
  // it outlives this object.
  explicit ListWork(wxWindow* window);
  // Cancels the running job and waits for every job's thread to end.
  ~ListWork() override;
  ListWork(const ListWork&) = delete;
  ListWork& operator=(const ListWork&) = delete;

  // Runs job once the jobs and the outside work started before it have
  // ended and the work of cancelled jobs has stopped.
  void Start(ListJob job);
  // Called once work on the list outside ListWork is done with the list.
  using Done = std::function<void()>;
  // Work on the list that runs outside ListWork, with its own thread and
  // dialog (the offline check), in turn with the jobs: start runs on the GUI
  // thread when a job started now would, and no job starts until the work
  // calls done. done does nothing once ListWork is gone.
  void StartOutside(std::function<void(Done done)> start);
  // Whether a job runs, or a job or outside work waits to run. Outside work
  // that runs is no job of ListWork's.
  bool IsBusy() const { return running != nullptr || !waiting.empty(); }
  // Cancels the running job as the dialog's Cancel does.
  void Cancel();
  // The progress dialog while it is shown, else null.
  wxProgressTextDialog* GetDialog() const { return dialogShown ? dialog : nullptr; }
  // Whether threads of cancelled or completed jobs are still ending, freeing
  // what their work built or what its result replaced.
  bool HasEndingThreads() const { return !ending.empty(); }
  // Whether the ending threads' work that reads the list has stopped.
  bool EndingWorkStopped() const;

 private:
  // A job's thread with the forwarder of its notifications.
  struct Runner {
    Runner(ListJob::Work work, bool readsList) : thread(std::move(work)), readsList(readsList) {}
    ListWorkThread thread;
    bool readsList;
    // Declared after the thread: unlinked before the thread is stopped.
    wxFWNotificationForwarder forwarder;
  };

  // What waits to run: a job, or the start of outside work.
  using Turn = std::variant<ListJob, std::function<void(Done done)>>;

  // Starts what waits, in turn, while nothing runs and no cancelled work
  // still reads the list.
  void StartNext();
  void StartJob(ListJob next);
  void StartOutsideNow(const std::function<void(Done done)>& start);
  // Looks at the running job and the ending threads: takes a result, reports
  // a failure, lets go of threads that ended.
  void Check();
  // The running job ended: the window is handed back, then the job's
  // callback runs and the next job starts.
  void Finish(const std::function<void(ListJob& job)>& report);
  // The dialog, hidden, made once for every job.
  void CreateDialog();
  void ShowDialog();
  void ShowProgress();
  void CloseDialog();
  void EndBusyCursor();
  void OnNotification(wxFWNotificationEvent& event);
  void OnDialogTimer(wxTimerEvent& event);
  void OnPollTimer(wxTimerEvent& event);
  void OnCancel(wxCommandEvent& event);

  wxWindow* window;
  ListJob job;                                  // the running job's callbacks
  std::unique_ptr<Runner> running;              // null while no job runs
  std::vector<std::unique_ptr<Runner>> ending;  // cancelled jobs whose threads still run
  std::deque<Turn> waiting;
  // Outside work runs; outsideTurns counts its starts, so that a done of an
  // earlier one changes nothing.
  bool outsideRunning = false;
  uint64_t outsideTurns = 0;
  wxProgressTextDialog* dialog = nullptr;  // a child of window, once made
  bool dialogShown = false;
  int narrowestText = 0;    // the width of the dialog's status line as made
  wxString shownText;       // the job's text as the status line has room for it
  wxTimer dialogTimer;      // shows the dialog after kDialogDelay
  wxTimer pollTimer;        // while a thread runs
  bool busyCursor = false;  // shown until the dialog is
};

// The jobs of the main window. Each builds its result apart from model and
// hands it over on the GUI thread.

// Loads the list at path into a model of its own, showing view; take gets
// that model to take the list from (its list is then the one replaced). A
// list that cannot be read fails with the reason.
ListJob LoadListJob(const std::string& path, std::function<void(ValidatorListModel& loaded)> take,
                    ValidatorView view = ValidatorView::All);
// Puts an empty list in the place of model's: take gets a model without a
// list to take it from (its list is then model's, released on the job's
// thread).
ListJob CloseListJob(const ValidatorListModel& model,
                     std::function<void(ValidatorListModel& empty)> take);
// Prepares the view of the View command commandId for model, which must
// stay as it is until the job has ended; take gets it to make current (see
// ValidatorListModel::TakeView).
ListJob ViewJob(const ValidatorListModel& model, int commandId,
                std::function<void(ValidatorListModel::PreparedView& prepared)> take);
// Prepares the view that selector picks in order for model (see
// ValidatorListModel::PrepareOrder), which must stay as it is until the job
// has ended; take gets it to make current.
ListJob OrderJob(const ValidatorListModel& model, const ValidatorPhoneNumberSelector& selector,
                 const ValidatorViewOrder& order,
                 std::function<void(ValidatorListModel::PreparedView& prepared)> take);
// Looks for text in the rows of model's view (see
// ValidatorListModel::FindRow); take gets the row found, -1 for none.
ListJob FindJob(const ValidatorListModel& model, const std::string& text, int32_t from,
                bool forward, std::function<void(int32_t row)> take);
// Reads the list file of model again, before its view is saved; take gets
// whether the file still is the list shown (see
// ValidatorListModel::ReadFileMatches). model must stay as it is until the
// job has ended.
ListJob FileCheckJob(const ValidatorListModel& model, std::function<void(bool matches)> take);
// Writes the current view of model to path (see FWFile::ReplaceContent): a
// cancelled save leaves the file as it was; a failed one fails with the
// reason, as does the view of a list that changed on disk before the view
// was chosen, which is no list to save.
ListJob SaveViewJob(const ValidatorListModel& model, const std::string& path);

// Why a view of the list at path is not saved: its file changed on disk
// since the list was checked.
wxString ListChangedOnDiskText(const std::string& path);
// "1,000,001 lines · 30,072 duplicates · 0 bad · 969,928 to validate ·
// showing Duplicates (30,072)": the loaded list at a glance, viewName being
// the view shown; with a filter "... · showing 1,234 of 969,928 (All)"; in the user's language, the
// figures grouped as the user's locale groups digits.
wxString ListSummaryText(const ValidatorListModel& model, const wxString& viewName);
// The view of a View command as the window names it, in the user's language:
// the menu label without "Show " and the mnemonic, such as "Bad Numbers".
wxString ViewCommandName(int commandId);
