#pragma once
// FWThread: runs a body (Execute) on its own operating-system thread and
// publishes its progress as events (FWPublishSubscribe.h):
//   0  the body is about to run (published on the new thread)
//   1  the default body ran
//   2  the body returned normally
//   4  the thread was killed (published by the thread that called Kill)
// A body that throws ends with exit code -1; its failure is stored in the
// error notification and published. A body failure never escapes the thread.
//
// Kill is cooperative: it asks the body to stop and waits up to 2000 ms for
// it; then the exit code is -1 and event 4 is published. A body that has not
// returned by then leaves the thread Killed, not Finished: IsFinished stays
// false and Wait waits until the body returns. A body that may run for long
// checks IsKillRequested (or, from code that does not know its thread,
// CurrentStopRequested), or sleeps with WaitForKill, and returns soon after
// a kill; once killed it publishes no further event.
//
// Lifetime: the destructor kills a running thread and then waits for the
// body to return. A derived class whose body uses the derived part must call
// Stop (not Kill, which may give up) in its own destructor, because that part
// is gone by the time this destructor runs. After Detach the caller must not
// touch the object again; it deletes itself once, when the body has returned.
//
// Thread rules: Run, Wait, Kill, Stop, Detach, IsFinished, Reset and the
// getters may be called from any thread; state, exit code, error and the
// detach flag are guarded by the object's own lock, which is never held while
// an event is published. Subscribers are notified on the thread that
// publishes (see FWPublishSubscribe.h); subscribe them before Run to receive
// event 0.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "FWNotification.h"
#include "FWPublishSubscribe.h"

class FWThread : public FWPublisher {
 public:
  // Killed: a kill gave up waiting; the body still runs until it returns.
  enum State : int32_t { NotStarted = 0, Running = 1, Killed = 2, Finished = 3 };

  // Event codes.
  static constexpr int32_t kEventStarting = 0;
  static constexpr int32_t kEventDefaultBody = 1;
  static constexpr int32_t kEventReturned = 2;
  static constexpr int32_t kEventKilled = 4;

  static constexpr std::chrono::milliseconds kKillTimeout{2000};

  FWThread() = default;
  // Kills a running thread, then waits for the body to return.
  ~FWThread() override;

  // Kills a running thread, then makes the object ready to Run again.
  virtual void Reset();

  // Starts the thread; only once per run (FWEOperationNotAvailable "Run"
  // otherwise). A failure to create it throws FWEOperationFailed
  // ("thread create") with the system's error text.
  void Run();
  // The exit code, at once when finished, after the end of the body when
  // running or killed; FWEOperationNotAvailable ("Wait") before Run or on the
  // thread itself.
  int32_t Wait();
  // Stops a running thread as described above; does nothing in other states.
  // FWEOperationNotAvailable ("Kill") on the running thread itself.
  void Kill();
  // Kills a running thread and waits for its body to return; refused like
  // Kill from the running body. Does nothing more on the thread itself once
  // its body has returned (so a destructor may call it when the object
  // deletes itself).
  void Stop();
  // Gives the object up: it deletes itself when the body returns, or at once
  // when no body runs. FWEOperationNotAvailable ("Detach") on the running
  // thread itself.
  void Detach();

  // Whether the body has returned.
  bool IsFinished() const;
  State GetState() const;
  // The body's result; -1 before the end, after a failure or after a kill.
  int32_t GetExitCode() const;
  // The failure of the body: empty with severity Exception when there was none.
  FWNotification GetError() const;

  // For the body: whether Kill has asked it to stop.
  bool IsKillRequested() const;
  // Whether Kill has asked the FWThread whose body runs on the calling thread
  // to stop; false on threads that no FWThread started.
  static bool CurrentStopRequested();

 protected:
  // The body. The default publishes event 1 and returns the exit code.
  virtual int32_t Execute();

  // For the body: sleeps up to timeout, less when Kill asks it to stop;
  // answers IsKillRequested.
  bool WaitForKill(std::chrono::milliseconds timeout);

 private:
  void Wrapper();
  // Whether the caller is the thread this object started (lock held).
  bool OnOwnThread() const;

  mutable std::mutex lock;
  std::condition_variable changed;  // state changes and kill requests
  State state = NotStarted;
  int32_t exitCode = -1;
  FWNotification error;
  bool detached = false;
  bool killRequested = false;  // stays set until Reset
  std::thread handle;
  std::thread::id threadId;  // of handle while it is not yet joined
};
