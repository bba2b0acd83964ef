#include "ValidatorParallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The text part p is built into: its number and a comma.
std::string PartText(size_t part) { return std::to_string(part) + ","; }

std::string AllParts(size_t parts) {
  std::string text;
  for (size_t part = 0; part < parts; ++part) text += PartText(part);
  return text;
}

}  // namespace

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
