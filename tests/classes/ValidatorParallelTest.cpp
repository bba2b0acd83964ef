#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Latch.h"
#include "RefusedThreads.h"
#include "ValidatorParallel.h"

namespace {

// The text part p is built into: its number and a comma.
std::string PartText(size_t part) { return std::to_string(part) + ","; }

std::string AllParts(size_t parts) {
  std::string text;
  for (size_t part = 0; part < parts; ++part) text += PartText(part);
  return text;
}

constexpr std::chrono::milliseconds kWatchInterval{1};

// How often each part was done, counted from any thread.
class PartCounts {
 public:
  explicit PartCounts(size_t parts) : counts(parts) {}
  void Done(size_t part) { ++counts[part]; }
  // Whether every part was done exactly once.
  bool EachOnce() const {
    for (const std::atomic<int>& count : counts) {
      if (count != 1) return false;
    }
    return true;
  }
  size_t DoneCount() const {
    size_t done = 0;
    for (const std::atomic<int>& count : counts) done += count.load();
    return done;
  }

 private:
  std::vector<std::atomic<int>> counts;
};

}  // namespace

// A system out of threads refuses the first of them or a later one: the
// threads that did start, or the calling thread, do every part all the same.
TEST(ValidatorParallelTest, EveryPartIsDoneWhenThreadsAreRefused) {
  constexpr size_t kParts = 200;
  constexpr size_t kWorkers = 4;
  struct Case {
    const char* name;
    std::function<void(PartCounts& counts)> run;
  };
  const Case cases[] = {
      {"For",
       [](PartCounts& counts) {
         ValidatorParallel::For(kParts, kWorkers,
                                [&counts](size_t part, size_t) { counts.Done(part); });
       }},
      {"InOrder",
       [](PartCounts& counts) {
         std::string delivered;
         EXPECT_TRUE(ValidatorParallel::InOrder(
             kParts, kWorkers,
             [&counts](size_t part, std::string& text) {
               counts.Done(part);
               text = PartText(part);
             },
             [&delivered](std::string_view text) {
               delivered += text;
               return true;
             }));
         EXPECT_EQ(AllParts(kParts), delivered);
       }},
      {"ForWatched",
       [](PartCounts& counts) {
         EXPECT_TRUE(ValidatorParallel::ForWatched(
             kParts, kWorkers, [&counts](size_t part, size_t) { counts.Done(part); },
             [] { return true; }, kWatchInterval));
       }},
  };
  for (const Case& c : cases) {
    for (size_t allowed : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + ", threads allowed: " + std::to_string(allowed));
      PartCounts counts(kParts);
      RefusedThreads refused(allowed);
      c.run(counts);
      EXPECT_GT(refused.Refused(), 0u);
      EXPECT_TRUE(counts.EachOnce());
    }
  }
}

TEST(ValidatorParallelTest, ForWatchedWatchesOnTheCallingThreadWhileThePartsRun) {
  constexpr size_t kParts = 300;
  const std::thread::id caller = std::this_thread::get_id();
  // Part 100 waits until the calling thread has watched once.
  Latch watched;
  PartCounts counts(kParts);
  std::atomic<bool> partOnCaller{false};
  size_t watches = 0;
  const bool completed = ValidatorParallel::ForWatched(
      kParts, 3,
      [&](size_t part, size_t worker) {
        EXPECT_LT(worker, 3u);
        if (std::this_thread::get_id() == caller) partOnCaller = true;
        if (part == 100) watched.Wait();
        counts.Done(part);
      },
      [&] {
        EXPECT_EQ(caller, std::this_thread::get_id());
        ++watches;
        watched.Open();
        return true;
      },
      kWatchInterval);
  EXPECT_TRUE(completed);
  EXPECT_GE(watches, 1u);
  EXPECT_FALSE(partOnCaller.load());
  EXPECT_TRUE(counts.EachOnce());
}

TEST(ValidatorParallelTest, ForWatchedWithoutThreadsWatchesBetweenTheParts) {
  constexpr size_t kParts = 5;
  RefusedThreads refused(0);
  std::vector<size_t> doneAtWatch;
  size_t done = 0;
  const bool completed = ValidatorParallel::ForWatched(
      kParts, 2,
      [&done](size_t, size_t worker) {
        EXPECT_EQ(0u, worker);
        // Each part outlasts the interval, so a watch follows each but the
        // last.
        std::this_thread::sleep_for(2 * kWatchInterval);
        ++done;
      },
      [&] {
        doneAtWatch.push_back(done);
        return true;
      },
      kWatchInterval);
  EXPECT_TRUE(completed);
  EXPECT_EQ((std::vector<size_t>{1, 2, 3, 4}), doneAtWatch);
}

TEST(ValidatorParallelTest, ForWatchedStopsWhenWatchAnswersFalse) {
  constexpr size_t kParts = 1000;
  for (size_t allowed : {0, 4}) {
    SCOPED_TRACE("threads allowed: " + std::to_string(allowed));
    RefusedThreads refused(allowed);
    // With threads of its own, the parts from 10 on wait for the watch;
    // without, each part outlasts the interval, and the watch after the
    // first part stops the work.
    Latch watched;
    PartCounts counts(kParts);
    size_t watches = 0;
    const bool completed = ValidatorParallel::ForWatched(
        kParts, 2,
        [&](size_t part, size_t) {
          if (allowed == 0) {
            std::this_thread::sleep_for(2 * kWatchInterval);
          } else if (part >= 10) {
            watched.Wait();
          }
          counts.Done(part);
        },
        [&] {
          ++watches;
          watched.Open();
          return false;
        },
        kWatchInterval);
    EXPECT_FALSE(completed);
    EXPECT_EQ(1u, watches) << "not watched again once stopped";
    if (allowed == 0) {
      EXPECT_EQ(1u, counts.DoneCount());
    }
  }
}

// A failure of a part or of watch reaches the caller once the threads have
// stopped, whether threads of its own started or not.
TEST(ValidatorParallelTest, ForWatchedPassesOnAFailureOfAPartOrOfWatch) {
  constexpr size_t kParts = 500;
  struct Case {
    const char* name;
    size_t allowed;
    bool partFails;  // else watch fails
  };
  const Case cases[] = {
      {"a part fails", 4, true},
      {"a part fails, no threads", 0, true},
      {"watch fails", 4, false},
      {"watch fails, no threads", 0, false},
      {"watch fails, one thread of two", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusedThreads refused(c.allowed);
    // With threads of its own, watch comes while part 20 waits for it.
    Latch watched;
    const auto work = [&](size_t part, size_t) {
      if (c.partFails && part == 37) throw std::runtime_error("part 37");
      if (c.allowed == 0) {
        std::this_thread::sleep_for(2 * kWatchInterval);
      } else if (part == 20) {
        watched.Wait();
      }
    };
    const auto watch = [&]() -> bool {
      watched.Open();
      if (!c.partFails) throw std::runtime_error("watch");
      return true;
    };
    EXPECT_THROW(ValidatorParallel::ForWatched(kParts, 2, work, watch, kWatchInterval),
                 std::runtime_error);
  }
}

TEST(ValidatorParallelTest, InOrderDeliversEveryPartInTheOrderOfTheParts) {
  struct Case {
    size_t parts;
    size_t workers;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{9, 1}, Case{300, 2}, Case{1000, 4}}) {
    SCOPED_TRACE(std::to_string(c.parts) + " parts on " + std::to_string(c.workers));
    std::string delivered;
    const bool completed = ValidatorParallel::InOrder(
        c.parts, c.workers,
        [](size_t part, std::string& text) {
          EXPECT_TRUE(text.empty());
          // Parts finish out of order when some take longer.
          if (part % 7 == 0) std::this_thread::yield();
          text = PartText(part);
        },
        [&delivered](std::string_view text) {
          delivered += text;
          return true;
        });
    EXPECT_TRUE(completed);
    EXPECT_EQ(AllParts(c.parts), delivered);
  }
}

TEST(ValidatorParallelTest, InOrderUsesAFewBuffersAgain) {
  // Each buffer gets its room once; a part finding room there reuses it.
  constexpr size_t kWorkers = 3;
  std::atomic<size_t> reservations{0};
  ValidatorParallel::InOrder(
      500, kWorkers,
      [&reservations](size_t part, std::string& text) {
        if (text.capacity() < 4096) {
          text.reserve(4096);
          ++reservations;
        }
        text = PartText(part);
      },
      [](std::string_view) { return true; });
  EXPECT_LE(reservations.load(), 2 * kWorkers);
}

TEST(ValidatorParallelTest, InOrderStopsWhenDeliverAnswersFalse) {
  constexpr size_t kWorkers = 2;
  std::atomic<size_t> built{0};
  std::string delivered;
  const bool completed = ValidatorParallel::InOrder(
      1000, kWorkers,
      [&built](size_t part, std::string& text) {
        ++built;
        text = PartText(part);
      },
      [&delivered](std::string_view text) {
        delivered += text;
        return delivered.size() < AllParts(11).size();
      });
  EXPECT_FALSE(completed);
  EXPECT_EQ(AllParts(11), delivered);
  // No more parts are built than fit in the buffers beyond the last one
  // delivered.
  EXPECT_LE(built.load(), 11 + 2 * kWorkers);
}

TEST(ValidatorParallelTest, InOrderStopsAtAFailureAndPassesItOn) {
  std::string delivered;
  const auto build = [](size_t part, std::string& text) {
    if (part == 37) throw std::runtime_error("part 37");
    text = PartText(part);
  };
  EXPECT_THROW(ValidatorParallel::InOrder(200, 2, build,
                                          [&delivered](std::string_view text) {
                                            delivered += text;
                                            return true;
                                          }),
               std::runtime_error);
  // What was delivered is the parts before the failing one, in order.
  EXPECT_EQ(0u, AllParts(37).find(delivered));

  EXPECT_THROW(ValidatorParallel::InOrder(
                   200, 2, [](size_t part, std::string& text) { text = PartText(part); },
                   [](std::string_view) -> bool { throw std::runtime_error("deliver"); }),
               std::runtime_error);
}

// side runs on a thread of its own while main runs on the calling thread:
// main here waits until side has started, which it could not do if side
// waited for main to end.
TEST(ValidatorParallelTest, StopWhenStopsForBeforeTheCallersNextPart) {
  constexpr size_t kParts = 50;
  for (size_t stopAt : {1, 2, 10}) {
    SCOPED_TRACE(stopAt);
    PartCounts counts(kParts);
    size_t asked = 0;
    const ValidatorParallel::StopWhen stop([&] { return ++asked == stopAt; });
    EXPECT_THROW(
        ValidatorParallel::For(kParts, 1, [&counts](size_t part, size_t) { counts.Done(part); }),
        ValidatorParallel::Stopped);
    EXPECT_EQ(asked, stopAt);
    EXPECT_EQ(counts.DoneCount(), stopAt - 1);
  }
}

// With other threads the stop test is still asked on the calling thread
// only, and stops them too.
TEST(ValidatorParallelTest, StopWhenIsAskedOnTheCallingThreadOnly) {
  constexpr size_t kParts = 400;
  const std::thread::id caller = std::this_thread::get_id();
  // The other threads' parts wait until the work is to stop, so that the
  // caller is asked again before they could finish every part.
  Latch stopping;
  size_t asked = 0;
  const ValidatorParallel::StopWhen stop([&] {
    EXPECT_EQ(caller, std::this_thread::get_id());
    if (++asked < 2) return false;
    stopping.Open();
    return true;
  });
  EXPECT_THROW(ValidatorParallel::For(kParts, 4,
                                      [&](size_t, size_t) {
                                        if (std::this_thread::get_id() != caller) stopping.Wait();
                                      }),
               ValidatorParallel::Stopped);
  EXPECT_EQ(asked, 2u);
}

TEST(ValidatorParallelTest, TheInnermostStopWhenOfTheThreadCounts) {
  // On the calling thread alone, which asks the stop test before each part.
  const auto everyPart = [] {
    PartCounts counts(50);
    ValidatorParallel::For(50, 1, [&counts](size_t part, size_t) { counts.Done(part); });
    return counts.EachOnce();
  };
  EXPECT_TRUE(everyPart());
  {
    const ValidatorParallel::StopWhen outer([] { return true; });
    EXPECT_THROW(everyPart(), ValidatorParallel::Stopped);
    {
      const ValidatorParallel::StopWhen inner([] { return false; });
      EXPECT_TRUE(everyPart());
      const ValidatorParallel::StopWhen empty({});
      EXPECT_TRUE(everyPart());
    }
    EXPECT_THROW(everyPart(), ValidatorParallel::Stopped);
    // Another thread's work does not see this thread's StopWhen.
    bool completed = false;
    std::thread other([&] { completed = everyPart(); });
    other.join();
    EXPECT_TRUE(completed);
  }
  EXPECT_TRUE(everyPart());
}
