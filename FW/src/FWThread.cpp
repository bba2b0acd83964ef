#include "FWThread.h"

#include <openssl/crypto.h>

#include <exception>
#include <string>
#include <system_error>

#include "FWException.h"

namespace {

// The FWThread whose body runs on this thread, null elsewhere.
thread_local const FWThread* currentThread = nullptr;

FWNotification UnhandledNotification(const std::string& detail) {
  return FWEUnhandledException(FWSourcePath(__FILE__), __LINE__, detail).GetNotification();
}

}  // namespace

FWThread::~FWThread() {
  bool ownThread;
  {
    std::lock_guard<std::mutex> guard(lock);
    ownThread = OnOwnThread();
  }
  if (ownThread) {
    // A detached thread deleting itself at the end of its body.
    handle.detach();
    return;
  }
  Stop();
}

void FWThread::Reset() {
  Stop();
  std::lock_guard<std::mutex> guard(lock);
  state = NotStarted;
  killRequested = false;
}

void FWThread::Run() {
  std::lock_guard<std::mutex> guard(lock);
  if (state != NotStarted) FW_THROW(FWEOperationNotAvailable, "Run");
  try {
    // The lock is held until the state says Running, so the new thread cannot
    // finish before that.
    handle = std::thread(&FWThread::Wrapper, this);
  } catch (const std::system_error& e) {
    FW_THROW(FWEOperationFailed, "thread create", e.code().message());
  }
  threadId = handle.get_id();
  state = Running;
}

int32_t FWThread::Wait() {
  std::unique_lock<std::mutex> guard(lock);
  if (state == Finished) return exitCode;
  // Waiting on the thread itself would never end.
  if (state == NotStarted || OnOwnThread()) FW_THROW(FWEOperationNotAvailable, "Wait");
  changed.wait(guard, [this] { return state == Finished; });
  return exitCode;
}

void FWThread::Kill() {
  {
    std::unique_lock<std::mutex> guard(lock);
    if (state != Running) return;
    if (OnOwnThread()) FW_THROW(FWEOperationNotAvailable, "Kill");
    if (killRequested) {
      // Another Kill is under way; it ends the running state and publishes.
      changed.wait(guard, [this] { return state != Running; });
      return;
    }
    killRequested = true;
    changed.notify_all();
    if (!changed.wait_for(guard, kKillTimeout, [this] { return state != Running; })) {
      // The body runs on; the wrapper finishes the thread when it returns.
      state = Killed;
      exitCode = -1;
      changed.notify_all();
    }
  }
  Publish(FWNotification(kEventKilled));
}

void FWThread::Detach() {
  {
    std::lock_guard<std::mutex> guard(lock);
    if (OnOwnThread()) FW_THROW(FWEOperationNotAvailable, "Detach");
    detached = true;
    if (state == Running || state == Killed) return;  // the wrapper deletes the object
  }
  delete this;
}

bool FWThread::IsFinished() const { return GetState() == Finished; }

FWThread::State FWThread::GetState() const {
  std::lock_guard<std::mutex> guard(lock);
  return state;
}

int32_t FWThread::GetExitCode() const {
  std::lock_guard<std::mutex> guard(lock);
  return exitCode;
}

FWNotification FWThread::GetError() const {
  std::lock_guard<std::mutex> guard(lock);
  return error;
}

bool FWThread::IsKillRequested() const {
  std::lock_guard<std::mutex> guard(lock);
  return killRequested;
}

bool FWThread::CurrentStopRequested() {
  return currentThread != nullptr && currentThread->IsKillRequested();
}

int32_t FWThread::Execute() {
  Publish(FWNotification(kEventDefaultBody));
  return GetExitCode();
}

bool FWThread::WaitForKill(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> guard(lock);
  return changed.wait_for(guard, timeout, [this] { return killRequested; });
}

void FWThread::Wrapper() {
  int32_t result = -1;
  bool failed = true;
  FWNotification failure;
  currentThread = this;
  try {
    Publish(FWNotification(kEventStarting));
    result = Execute();
    if (!IsKillRequested()) Publish(FWNotification(kEventReturned));
    failed = false;
  } catch (const FWException& e) {
    failure = e.GetNotification();
  } catch (const std::exception& e) {
    failure = UnhandledNotification(FWExceptionTypeName(e) + " " + e.what());
  } catch (...) {
    failure = UnhandledNotification("unspecified");
  }
  if (failed && !IsKillRequested()) Publish(failure);
  currentThread = nullptr;  // the object may be deleted below

  // The thread ends here: release the TLS library's per-thread state.
  OPENSSL_thread_stop();

  bool deleteSelf;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (state == Running) {
      if (killRequested) {
        exitCode = -1;
      } else if (failed) {
        error = failure;
        exitCode = -1;
      } else {
        exitCode = result;
      }
    }
    // A kill that gave up has already set exit code -1.
    state = Finished;
    deleteSelf = detached;
    // Notified under the lock: a waiter may delete the object once it is released.
    changed.notify_all();
  }
  if (deleteSelf) delete this;
}

void FWThread::Stop() {
  Kill();
  std::thread finished;
  {
    std::lock_guard<std::mutex> guard(lock);
    // A derived destructor of a detached object that deletes itself; the
    // base destructor lets the handle go.
    if (OnOwnThread()) return;
    finished = std::move(handle);
  }
  if (finished.joinable()) finished.join();
  std::lock_guard<std::mutex> guard(lock);
  threadId = std::thread::id();
}

bool FWThread::OnOwnThread() const { return threadId == std::this_thread::get_id(); }
