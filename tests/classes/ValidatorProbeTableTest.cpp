#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ValidatorProbeTable.h"

namespace {

// A set of keys on the table, as its users build theirs: a slot holds a key,
// 0 is free; the hash is given with the key, so that tests choose where a
// key's way starts.
class KeySet {
 public:
  explicit KeySet(size_t slots) : table(slots, 0) {}

  // The slot the key is in; false when it was there already.
  bool Insert(uint64_t hash, uint32_t key) {
    uint32_t& slot = table[SlotOf(hash, key)];
    if (slot == key) return false;
    slot = key;
    return true;
  }
  size_t SlotOf(uint64_t hash, uint32_t key) const {
    return table.Find(hash, [key](uint32_t slot) { return slot == 0 || slot == key; });
  }
  size_t Size() const { return table.size(); }

 private:
  ValidatorProbeTable<uint32_t> table;
};

}  // namespace

TEST(ValidatorProbeTableTest, HasAPowerOfTwoOfSlotsAndAtLeastSixteen) {
  struct Case {
    size_t asked;
    size_t size;
  };
  const Case cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {1000, 1024}, {1024, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(c.size, KeySet(c.asked).Size());
  }
}

TEST(ValidatorProbeTableTest, CollidingKeysTakeTheFollowingSlots) {
  KeySet keys(16);
  // Every hash here starts at slot 3: 3, 19 and 35 agree in their low bits.
  EXPECT_TRUE(keys.Insert(3, 100));
  EXPECT_TRUE(keys.Insert(19, 200));
  EXPECT_TRUE(keys.Insert(35, 300));
  EXPECT_EQ(3u, keys.SlotOf(3, 100));
  EXPECT_EQ(4u, keys.SlotOf(19, 200));
  EXPECT_EQ(5u, keys.SlotOf(35, 300));
  EXPECT_FALSE(keys.Insert(35, 300));
  EXPECT_FALSE(keys.Insert(3, 100));
  // A key not there ends at the free slot after the collisions.
  EXPECT_EQ(6u, keys.SlotOf(3, 400));
  // Only the low bits pick the start: the high bits go elsewhere.
  EXPECT_EQ(3u, keys.SlotOf(uint64_t{1} << 40 | 3, 100));
}

TEST(ValidatorProbeTableTest, AWayThatReachesTheEndGoesOnAtTheStart) {
  KeySet keys(16);
  EXPECT_TRUE(keys.Insert(14, 1));
  EXPECT_TRUE(keys.Insert(14, 2));
  EXPECT_TRUE(keys.Insert(15, 3));
  EXPECT_TRUE(keys.Insert(14, 4));
  EXPECT_EQ(std::vector<size_t>({14, 15, 0, 1}),
            (std::vector<size_t>{keys.SlotOf(14, 1), keys.SlotOf(14, 2), keys.SlotOf(15, 3),
                                 keys.SlotOf(14, 4)}));
}

TEST(ValidatorProbeTableTest, ATableWithOneFreeSlotLeftFindsItFromAnywhere) {
  KeySet keys(16);
  // Every slot but slot 4 taken, by keys whose way starts at slot 5.
  for (uint32_t key = 1; key <= 15; ++key) EXPECT_TRUE(keys.Insert(5, key));
  for (uint64_t start = 0; start < 16; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(4u, keys.SlotOf(start, 99));
  }
  for (uint32_t key = 1; key <= 15; ++key) EXPECT_FALSE(keys.Insert(5, key));
}
