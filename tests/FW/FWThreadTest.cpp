/*
 * Unit tests for FWThread, a thread whose body is the virtual Execute. Each test drives Run, Wait,
 * Kill, Detach or Reset and then checks the state, the exit code, the stored error and the
 * notifications a subscriber records. The helper classes share promises, latches and counters with
 * the test. These order steps across the test thread and the body thread, so each check is made at
 * a known point. The codes the tests expect show a normal run as start then return (0, 2), and a
 * kill as start then 4, with no return notification.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FWException.h"
#include "FWNotificationRecorder.h"
#include "FWThread.h"
#include "Latch.h"

namespace {

// Generous limit for waits that only guard against a hang.
constexpr auto kHangLimit = Latch::kHangLimit;

// A thread whose body is a function given by the test. It calls Stop in its
// destructor because its body uses the derived part.
class TestThread : public FWThread {
 public:
  // Execute forwards to this stored function, passing the object itself so the body can reach the
  // protected kill queries made public below.
  explicit TestThread(std::function<int32_t(TestThread&)> body) : body(std::move(body)) {}
  ~TestThread() override {
    Stop();
    // Set only after Stop has returned, so a test that sees it ready knows the whole teardown,
    // including Stop, has finished.
    if (destroyed) destroyed->set_value();
  }

  using FWThread::IsKillRequested;
  using FWThread::WaitForKill;

  // Null unless a test that owns a heap-allocated thread sets it; the Detach tests use it to see
  // whether the object was deleted at once.
  std::promise<void>* destroyed = nullptr;  // fulfilled by the destructor

 protected:
  int32_t Execute() override { return body(*this); }

 private:
  std::function<int32_t(TestThread&)> body;
};

// A body that runs until it is killed, telling started when it begins.
std::function<int32_t(TestThread&)> RunUntilKilled(std::promise<void>& started) {
  // The promise is captured by reference and set exactly once, so it must outlive the run, and the
  // same body must not be run twice: a second set_value would throw std::future_error.
  return [&started](TestThread& self) {
    started.set_value();
    // Polls in 10 ms slices until a kill is requested; the 5 it then returns never shows as the
    // exit code, which the kill tests expect to be -1.
    while (!self.WaitForKill(std::chrono::milliseconds(10))) {
    }
    return 5;
  };
}

// Runs until it is killed; uses nothing of its own, so it need not Stop in
// its destructor.
class FWThreadRunningUntilKilled : public FWThread {
 public:
  // Keeps a reference, so the promise must outlive the thread object.
  explicit FWThreadRunningUntilKilled(std::promise<void>& started) : started(started) {}

 protected:
  // Same loop as RunUntilKilled but with no Stop in any derived destructor, so
  // DestructorKillsARunningThread tests the base destructor alone.
  int32_t Execute() override {
    started.set_value();
    while (!WaitForKill(std::chrono::milliseconds(10))) {
    }
    return 5;
  }

 private:
  std::promise<void>& started;
};

// Counts its destructions. Its body ignores kills and runs until released;
// the destructor releases it too, so a deletion while the body still runs
// shows as a second deletion rather than as a hang.
class StubbornThread : public FWThread {
 public:
  StubbornThread(Latch& started, Latch& release, std::atomic<int>& destructions, Latch& destroyed)
      : started(started), release(release), destructions(destructions), destroyed(destroyed) {}
  // The count is raised before destroyed opens, so a test that has seen destroyed reads a count
  // that includes this deletion.
  ~StubbornThread() override {
    ++destructions;
    release.Open();
    destroyed.Open();
  }

 protected:
  // Waits on release whatever Kill does, so a Kill on this thread must give up after its timeout
  // instead of seeing the body end.
  int32_t Execute() override {
    started.Open();
    release.Wait();
    return 0;
  }

 private:
  Latch& started;
  Latch& release;
  std::atomic<int>& destructions;
  Latch& destroyed;
};

// Its body ignores kills and reads a member once destruction begins.
class MemberReadingThread : public FWThread {
 public:
  MemberReadingThread(Latch& started, std::string& read) : started(started), read(read) {}
  // destroying is opened before Stop, so the body goes on to copy text while the members still
  // exist; the test's check on read passes only if Stop returns after that copy.
  ~MemberReadingThread() override {
    destroying.Open();
    Stop();
  }

 protected:
  int32_t Execute() override {
    started.Open();
    destroying.Wait();
    read = text;
    return 0;
  }

 private:
  Latch& started;
  std::string& read;
  Latch destroying;
  std::string text = std::string(64, 'x') + " read by the body";
};

// Runs call and returns the FWException message, or "no exception" if it returns normally; any
// other exception type propagates to the test.
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FWException& e) {
    return e.GetMessage();
  }
  return "no exception";
}

}  // namespace

// The base class's own body gives exit code -1 and three Event notifications with empty messages,
// each naming the thread as publisher.
TEST(FWThread, DefaultBodyPublishesStartDefaultBodyAndReturn) {
  FWThread thread;
  FWNotificationRecorder recorder;
  Subscribe(&thread, &recorder);

  thread.Run();

  EXPECT_EQ(-1, thread.Wait());
  EXPECT_TRUE(thread.IsFinished());
  EXPECT_EQ((std::vector<int>{0, 1, 2}), recorder.Codes());
  for (const auto& entry : recorder.Entries()) {
    EXPECT_EQ(FWNotification::Event, entry.notification.GetSeverity());
    EXPECT_EQ("", entry.notification.GetMessage());
    EXPECT_EQ(&thread, entry.publisher);
  }
}

TEST(FWThread, EventsArePublishedOnTheNewThread) {
  std::thread::id bodyThread;
  TestThread thread([&](TestThread&) {
    bodyThread = std::this_thread::get_id();
    return 0;
  });
  // Notify records the thread it runs on; ids is filled without a lock and read only after Wait
  // has returned.
  struct ThreadOfNotify : FWSubscriber {
    void Notify(const FWNotification&, FWPublisher*) override {
      ids.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> ids;
  } subscriber;
  Subscribe(&thread, &subscriber);

  thread.Run();
  thread.Wait();

  // A body that returns normally yields exactly two notifications, both delivered on the body's
  // thread rather than the test's.
  ASSERT_EQ(2u, subscriber.ids.size());
  EXPECT_NE(std::this_thread::get_id(), bodyThread);
  EXPECT_EQ(bodyThread, subscriber.ids[0]);
  EXPECT_EQ(bodyThread, subscriber.ids[1]);
}

TEST(FWThread, BodyResultBecomesExitCode) {
  TestThread thread([](TestThread&) { return 7; });
  EXPECT_EQ(FWThread::NotStarted, thread.GetState());

  thread.Run();

  EXPECT_EQ(7, thread.Wait());
  // A second Wait returns the stored result at once; after a clean run GetError has an empty
  // message yet still has Exception severity.
  EXPECT_EQ(7, thread.Wait());  // at once, the stored result
  EXPECT_EQ(7, thread.GetExitCode());
  EXPECT_EQ(FWThread::Finished, thread.GetState());
  EXPECT_EQ("", thread.GetError().GetMessage());
  EXPECT_EQ(FWNotification::Exception, thread.GetError().GetSeverity());
}

TEST(FWThread, RunTwiceIsRefused) {
  TestThread thread([](TestThread&) { return 0; });
  thread.Run();

  // The body may already have ended at this point; Run is refused either way, and again after
  // Wait, until Reset is called.
  EXPECT_EQ("Operation Run not available", MessageOf([&] { thread.Run(); }));
  thread.Wait();
  EXPECT_EQ("Operation Run not available", MessageOf([&] { thread.Run(); }));
}

TEST(FWThread, WaitBeforeRunIsRefused) {
  FWThread thread;
  try {
    thread.Wait();
    ADD_FAILURE() << "Wait did not throw";
  } catch (const FWEOperationNotAvailable& e) {
    EXPECT_EQ("Operation Wait not available", e.GetMessage());
    // The file is the source path recorded with the exception, written with a backslash separator.
    EXPECT_EQ("src\\FWThread.cpp", e.GetFile());
  }
}

// Each case throws a different kind of exception on a fresh thread. A framework exception keeps
// its own code and message. A std::exception becomes kFWEUnhandledException with the type name and
// what(). Anything else becomes kFWEUnhandledException with "unspecified".
TEST(FWThread, FailingBodyStoresAndPublishesItsError) {
  const struct {
    const char* name;
    std::function<void()> fail;
    int code;
    std::string message;
  } cases[] = {
      {"framework exception", [] { FW_THROW(FWEOperationFailed, "load", "parse error: x"); },
       kFWEOperationFailed, "load operation failed (parse error: x)"},
      {"standard exception", [] { throw std::runtime_error("out of luck"); },
       kFWEUnhandledException, "Unhandled exception (std::runtime_error out of luck)"},
      {"other exception", [] { throw 42; }, kFWEUnhandledException,
       "Unhandled exception (unspecified)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Captures c by reference; that is sound because Wait ends the body before the iteration ends,
    // and the destructor Stops too.
    TestThread thread([&](TestThread&) -> int32_t {
      c.fail();
      return 3;
    });
    FWNotificationRecorder recorder;
    Subscribe(&thread, &recorder);

    thread.Run();

    // The exit code is -1, not the unreachable 3, and only start and the error are published: two
    // entries, no return notification.
    EXPECT_EQ(-1, thread.Wait());
    const auto entries = recorder.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(0, entries[0].notification.GetCode());
    EXPECT_EQ(c.code, entries[1].notification.GetCode());
    EXPECT_EQ(c.message, entries[1].notification.GetMessage());
    EXPECT_EQ(FWNotification::Exception, entries[1].notification.GetSeverity());
    const FWNotification error = thread.GetError();
    EXPECT_EQ(c.code, error.GetCode());
    EXPECT_EQ(c.message, error.GetMessage());
    EXPECT_EQ(FWNotification::Exception, error.GetSeverity());
  }
}

TEST(FWThread, OperationsOnItsOwnThreadAreRefused) {
  std::vector<std::string> messages;
  // From inside its own body Kill, Detach and Wait each throw; messages is written by the body and
  // read only after Wait.
  TestThread thread([&](TestThread& self) {
    messages.push_back(MessageOf([&] { self.Kill(); }));
    messages.push_back(MessageOf([&] { self.Detach(); }));
    messages.push_back(MessageOf([&] { self.Wait(); }));
    return 1;
  });

  thread.Run();

  EXPECT_EQ(1, thread.Wait());
  EXPECT_EQ(
      (std::vector<std::string>{"Operation Kill not available", "Operation Detach not available",
                                "Operation Wait not available"}),
      messages);
}

TEST(FWThread, KillStopsARunningBody) {
  std::promise<void> started;
  TestThread thread(RunUntilKilled(started));
  FWNotificationRecorder recorder;
  Subscribe(&thread, &recorder);
  thread.Run();
  ASSERT_EQ(std::future_status::ready, started.get_future().wait_for(kHangLimit));

  // For a body that answers the kill, Kill returns only once the body has ended: at once finished,
  // exit code -1 instead of 5, and a kill notification instead of a return.
  thread.Kill();

  EXPECT_TRUE(thread.IsFinished());
  EXPECT_EQ(-1, thread.GetExitCode());
  EXPECT_EQ(-1, thread.Wait());
  EXPECT_EQ((std::vector<int>{0, 4}), recorder.Codes());
  EXPECT_EQ(&thread, recorder.Entries().back().publisher);
}

// Kill of a body that never checks for kills returns after its timeout with the state Killed. Wait
// still blocks until the body ends. The body's later result of 9 is then discarded.
TEST(FWThread, KillOfABodyThatDoesNotStopGivesUpAfterTheTimeout) {
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  int result = 0;  // written by the body after the kill, read after Wait
  TestThread thread([&](TestThread&) {
    started.set_value();
    released.wait();  // ignores the kill
    result = 9;
    return 9;
  });
  FWNotificationRecorder recorder;
  Subscribe(&thread, &recorder);
  thread.Run();
  ASSERT_EQ(std::future_status::ready, started.get_future().wait_for(kHangLimit));

  thread.Kill();

  // Killed, but the body still runs: not finished, and Wait waits for it.
  EXPECT_EQ(FWThread::Killed, thread.GetState());
  EXPECT_FALSE(thread.IsFinished());
  EXPECT_EQ(-1, thread.GetExitCode());
  EXPECT_EQ((std::vector<int>{0, 4}), recorder.Codes());
  // Wait runs on another thread so this test can check, with a zero wait, that it is still
  // blocked.
  std::future<int32_t> waited = std::async(std::launch::async, [&] { return thread.Wait(); });
  // A second Kill while Killed publishes nothing more, as the final code list shows.
  thread.Kill();  // once killed, a second kill does nothing
  EXPECT_EQ(std::future_status::timeout, waited.wait_for(std::chrono::seconds(0)));

  // When the body finally returns it changes nothing and publishes nothing.
  release.set_value();
  ASSERT_EQ(std::future_status::ready, waited.wait_for(kHangLimit));
  EXPECT_EQ(-1, waited.get());
  EXPECT_EQ(9, result);
  EXPECT_TRUE(thread.IsFinished());
  EXPECT_EQ(-1, thread.GetExitCode());
  EXPECT_EQ((std::vector<int>{0, 4}), recorder.Codes());
}

// Detach on a killed but still running body must not delete at once (0 destructions). It deletes
// exactly once, after release lets the body return.
TEST(FWThread, DetachAfterAKillThatGaveUpDeletesOnceWhenTheBodyReturns) {
  Latch started, release, destroyed;
  std::atomic<int> destructions{0};
  auto* thread = new StubbornThread(started, release, destructions, destroyed);
  thread->Run();
  ASSERT_TRUE(started.Wait());
  thread->Kill();

  thread->Detach();

  EXPECT_EQ(0, destructions.load());
  release.Open();
  ASSERT_TRUE(destroyed.Wait());
  EXPECT_EQ(1, destructions.load());
}

TEST(FWThread, DestroyingAKilledDerivedThreadWaitsForItsBody) {
  Latch started;
  std::string read;
  auto thread = std::make_unique<MemberReadingThread>(started, read);
  thread->Run();
  ASSERT_TRUE(started.Wait());
  thread->Kill();
  ASSERT_EQ(FWThread::Killed, thread->GetState());

  // Deleting while the killed body still runs must wait for that body; read shows the body copied
  // text before the member was destroyed.
  thread.reset();

  EXPECT_EQ(std::string(64, 'x') + " read by the body", read);
}

TEST(FWThread, CurrentStopRequestedAnswersForTheCallingThreadOnly) {
  std::promise<void> started;
  std::vector<bool> inBody;
  TestThread thread([&](TestThread& self) {
    // False before any kill; after the kill the same call inside the body answers true.
    inBody.push_back(FWThread::CurrentStopRequested());
    started.set_value();
    while (!self.WaitForKill(std::chrono::milliseconds(10))) {
    }
    inBody.push_back(FWThread::CurrentStopRequested());
    return 0;
  });
  thread.Run();
  ASSERT_EQ(std::future_status::ready, started.get_future().wait_for(kHangLimit));

  thread.Kill();

  EXPECT_EQ((std::vector<bool>{false, true}), inBody);
  // The flag belongs to the calling thread: false on the test thread and on a plain std::thread
  // that FWThread never started.
  EXPECT_FALSE(FWThread::CurrentStopRequested());
  bool onPlainThread = true;
  std::thread([&] { onPlainThread = FWThread::CurrentStopRequested(); }).join();
  EXPECT_FALSE(onPlainThread);
}

// Kill on a thread not started or already finished changes nothing. It keeps state and exit code
// 6, and publishes no 4. Only the finished thread's 0 and 2 are recorded.
TEST(FWThread, KillOutsideTheRunningStateDoesNothing) {
  FWThread notStarted;
  FWNotificationRecorder recorder;
  Subscribe(&notStarted, &recorder);
  notStarted.Kill();
  EXPECT_EQ(FWThread::NotStarted, notStarted.GetState());

  TestThread finished([](TestThread&) { return 6; });
  Subscribe(&finished, &recorder);
  finished.Run();
  finished.Wait();
  finished.Kill();

  EXPECT_EQ(6, finished.GetExitCode());
  EXPECT_EQ((std::vector<int>{0, 2}), recorder.Codes());
}

TEST(FWThread, DestructorKillsARunningThread) {
  std::promise<void> started;
  FWNotificationRecorder recorder;
  {
    // The base destructor alone must stop the body.
    std::unique_ptr<FWThread> thread = std::make_unique<FWThreadRunningUntilKilled>(started);
    // Leaving the scope destroys through a FWThread pointer; the recorded kill notification shows
    // the base destructor stopped the body.
    Subscribe(thread.get(), &recorder);
    thread->Run();
    ASSERT_EQ(std::future_status::ready, started.get_future().wait_for(kHangLimit));
  }
  EXPECT_EQ((std::vector<int>{0, 4}), recorder.Codes());
}

TEST(FWThread, DetachOfAFinishedThreadDeletesItAtOnce) {
  std::promise<void> destroyed;
  auto* thread = new TestThread([](TestThread&) { return 0; });
  thread->destroyed = &destroyed;
  thread->Run();
  thread->Wait();

  thread->Detach();

  // A zero wait that finds the promise ready proves Detach of a finished thread deleted it within
  // the call.
  EXPECT_EQ(std::future_status::ready, destroyed.get_future().wait_for(std::chrono::seconds(0)));
}

TEST(FWThread, DetachBeforeRunDeletesItAtOnce) {
  std::promise<void> destroyed;
  auto* thread = new TestThread([](TestThread&) { return 0; });
  thread->destroyed = &destroyed;

  thread->Detach();

  // Detach before Run also deletes within the call, with no body ever started.
  EXPECT_EQ(std::future_status::ready, destroyed.get_future().wait_for(std::chrono::seconds(0)));
}

TEST(FWThread, DetachedRunningThreadDeletesItselfWhenTheBodyEnds) {
  std::promise<void> started;
  std::promise<void> release;
  std::promise<void> destroyed;
  std::future<void> destroyedFuture = destroyed.get_future();
  std::shared_future<void> released = release.get_future().share();
  FWNotificationRecorder recorder;
  auto* thread = new TestThread([&](TestThread&) {
    started.set_value();
    released.wait();
    return 0;
  });
  thread->destroyed = &destroyed;
  Subscribe(thread, &recorder);
  thread->Run();
  ASSERT_EQ(std::future_status::ready, started.get_future().wait_for(kHangLimit));

  thread->Detach();
  // Right after Detach the running thread is not yet deleted; it deletes itself only once the body
  // ends, after a normal return (0, 2) and no kill.
  EXPECT_EQ(std::future_status::timeout, destroyedFuture.wait_for(std::chrono::seconds(0)));
  release.set_value();

  ASSERT_EQ(std::future_status::ready, destroyedFuture.wait_for(kHangLimit));
  EXPECT_EQ((std::vector<int>{0, 2}), recorder.Codes());
}

TEST(FWThread, WaitBlocksUntilTheBodyEnds) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  TestThread thread([&](TestThread&) {
    released.wait();
    return 11;
  });
  thread.Run();
  std::future<int32_t> waited = std::async(std::launch::async, [&] { return thread.Wait(); });

  // The body is parked on released, so the thread cannot have finished while Wait is still
  // blocked.
  EXPECT_FALSE(thread.IsFinished());
  release.set_value();

  ASSERT_EQ(std::future_status::ready, waited.wait_for(kHangLimit));
  EXPECT_EQ(11, waited.get());
  EXPECT_TRUE(thread.IsFinished());
}

TEST(FWThread, ResetAllowsAnotherRun) {
  int runs = 0;
  TestThread thread([&](TestThread&) { return ++runs; });
  thread.Run();
  EXPECT_EQ(1, thread.Wait());

  // Reset returns a finished thread to NotStarted so the same body runs again; runs counts 1 then
  // 2.
  thread.Reset();
  EXPECT_EQ(FWThread::NotStarted, thread.GetState());
  thread.Run();

  EXPECT_EQ(2, thread.Wait());
}

TEST(FWThread, ResetKillsARunningThread) {
  std::promise<void> started;
  TestThread thread(RunUntilKilled(started));
  FWNotificationRecorder recorder;
  Subscribe(&thread, &recorder);
  thread.Run();
  ASSERT_EQ(std::future_status::ready, started.get_future().wait_for(kHangLimit));

  // Reset on a running thread first kills it, publishing 4, then returns it to NotStarted.
  thread.Reset();

  EXPECT_EQ(FWThread::NotStarted, thread.GetState());
  EXPECT_EQ((std::vector<int>{0, 4}), recorder.Codes());
}
