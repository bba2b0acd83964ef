/*
 * Tests a set of record indexes: membership, counting, and visiting the members or non-members of
 * a half-open range. The ranges start or end inside a 64-index word, on its edges, or past the
 * set's size, and the indexes each visit yields are checked against Contains.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ValidatorRecordSet.h"

namespace {

// The indexes of a set in [begin, end), and those not in it.
std::vector<size_t> In(const ValidatorRecordSet& set, size_t begin, size_t end) {
  std::vector<size_t> found;
  // Collects indexes in the order the set visits them, so the expected vectors also pin ascending
  // order.
  set.ForEachIn(begin, end, [&found](size_t index) { found.push_back(index); });
  return found;
}
std::vector<size_t> NotIn(const ValidatorRecordSet& set, size_t begin, size_t end) {
  std::vector<size_t> found;
  set.ForEachNotIn(begin, end, [&found](size_t index) { found.push_back(index); });
  return found;
}

}  // namespace

// Ranges that begin and end inside words, on their edges, and past the list.
TEST(ValidatorRecordSetTest, RangesAcrossWordEdges) {
  ValidatorRecordSet set(200);
  // Picked on both sides of each 64-index boundary, plus the first and last valid index.
  for (size_t index : {0, 5, 63, 64, 65, 127, 128, 199}) set.AddConcurrently(index);
  struct Case {
    size_t begin;
    size_t end;
    std::vector<size_t> in;
  };
  const Case cases[] = {
      {0, 200, {0, 5, 63, 64, 65, 127, 128, 199}},
      {1, 63, {5}},
      {63, 65, {63, 64}},
      {64, 128, {64, 65, 127}},
      {66, 127, {}},
      {128, 1000, {128, 199}},
      {199, 199, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
    EXPECT_EQ(c.in, In(set, c.begin, c.end));
    EXPECT_EQ(c.in.size(), set.CountIn(c.begin, c.end));
    // Ranges past the set are clipped to its 200 records, so 128..1000 has 72 indexes, of which 2
    // are members and 70 are not.
    const size_t end = std::min<size_t>(c.end, 200);
    const std::vector<size_t> notIn = NotIn(set, c.begin, c.end);
    EXPECT_EQ(end - c.begin - c.in.size(), notIn.size());
    for (size_t index : notIn) EXPECT_FALSE(set.Contains(index)) << index;
    for (size_t index : c.in) EXPECT_TRUE(set.Contains(index)) << index;
  }
}

TEST(ValidatorRecordSetTest, EmptySets) {
  const ValidatorRecordSet none;
  EXPECT_EQ(0u, none.RecordCount());
  EXPECT_EQ(0u, none.CountIn(0, 10));
  EXPECT_TRUE(In(none, 0, 10).empty());
  const ValidatorRecordSet sixtyFour(64);
  // A 64-record set fills one word exactly, and its last index, 63, is reported as not in.
  EXPECT_EQ(std::vector<size_t>{63}, NotIn(sixtyFour, 63, 64));
}
