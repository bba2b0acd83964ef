/*
 * Checks that FWMutex is held by one thread at a time and refuses misuse with
 * FWEOperationNotAvailable. It refuses a second lock by the thread that holds it, an unlock by a
 * thread that does not hold it, and an unlock of a free mutex. Because it provides lock and
 * unlock, it also works with std::lock_guard.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

#include "FWException.h"
#include "FWMutex.h"

namespace {

// Calls unlock on a new thread and joins it before returning, so the other thread has finished
// writing message before it is read. Returns "no exception" if unlock does not throw.
std::string UnlockMessageFromAnotherThread(FWMutex& mutex) {
  std::string message = "no exception";
  std::thread other([&] {
    try {
      mutex.unlock();
    } catch (const FWEOperationNotAvailable& e) {
      message = e.GetMessage();
    }
  });
  other.join();
  return message;
}

}  // namespace

TEST(FWMutex, LockingTwiceFromOneThreadIsRefused) {
  FWMutex mutex;
  mutex.lock();
  try {
    mutex.lock();
    ADD_FAILURE() << "second lock did not throw";
  } catch (const FWEOperationNotAvailable& e) {
    EXPECT_EQ("Operation lock not available", e.GetMessage());
    // The expected file name uses a backslash separator, which is how the exception records it.
    EXPECT_EQ("src\\FWMutex.cpp", e.GetFile());
  }
  // The refused second lock leaves the first one in force, so one unlock is enough to release the
  // mutex.
  mutex.unlock();  // still held by this thread
}

TEST(FWMutex, UnlockingFromAnotherThreadIsRefused) {
  FWMutex mutex;
  mutex.lock();

  // This thread still holds the mutex, so the other thread's unlock must be refused and the mutex
  // stays held for the unlock below.
  EXPECT_EQ("Operation unlock not available", UnlockMessageFromAnotherThread(mutex));

  mutex.unlock();
}

TEST(FWMutex, UnlockingAFreeMutexIsRefused) {
  FWMutex mutex;
  try {
    mutex.unlock();
    ADD_FAILURE() << "unlock did not throw";
  } catch (const FWEOperationNotAvailable& e) {
    EXPECT_EQ("Operation unlock not available", e.GetMessage());
  }
}

// Each of the two threads adds 10000 under the guard, so any increment lost to interleaving would
// leave the count below 20000.
TEST(FWMutex, ExcludesOtherThreads) {
  FWMutex mutex;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      std::lock_guard<FWMutex> guard(mutex);
      ++counter;
    }
  };
  std::thread first(work);
  std::thread second(work);
  first.join();
  second.join();

  EXPECT_EQ(20000, counter);
}

TEST(FWMutex, CanBeLockedAgainAfterUnlock) {
  FWMutex mutex;
  mutex.lock();
  mutex.unlock();
  // Another thread can take and release the mutex, which shows the unlock really freed it. The
  // original thread can then lock it again.
  std::thread other([&] { std::lock_guard<FWMutex> guard(mutex); });
  other.join();
  EXPECT_NO_THROW(mutex.lock());
  mutex.unlock();
}
