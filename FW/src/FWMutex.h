#pragma once
// FWMutex: a non-recursive lock that detects misuse. Locking it again from
// the thread that holds it, or unlocking it from a thread that does not,
// throws FWEOperationNotAvailable ("lock", "unlock") instead of hanging or
// corrupting the lock. Usable with std::lock_guard.
//
// Thread rules: lock and unlock may be called from any thread.

#include <atomic>
#include <mutex>
#include <thread>

class FWMutex {
 public:
  FWMutex() = default;
  FWMutex(const FWMutex&) = delete;
  FWMutex& operator=(const FWMutex&) = delete;

  // Blocks until the lock is free, then records the caller as its owner.
  void lock();
  // Clears the owner and releases the lock.
  void unlock();

 private:
  std::mutex mutex;
  std::atomic<std::thread::id> owner{};  // default id when free
};
