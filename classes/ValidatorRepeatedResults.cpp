#include "ValidatorRepeatedResults.h"

#include <cstring>

namespace {

// The contents of a slot below the results.
constexpr uint32_t kFree = 0;
constexpr uint32_t kExpected = 1;
constexpr uint32_t kAmbiguous = 2;
constexpr uint32_t kFirstResult = 3;

}  // namespace

// The table at most two thirds full.
ValidatorRepeatedResults::ValidatorRepeatedResults(size_t entries)
    : slots(entries + entries / 2, kFree) {}

void ValidatorRepeatedResults::Put(const ValidatorPhoneNumber& first,
                                   const ValidatorOfflineResult& result) {
  const uint64_t hash = HashOf(first);
  uint32_t& slot = slots[SlotOf(hash)];
  slot = Content(slot) == kFree ? Packed(hash, ContentOf(result)) : Packed(hash, kAmbiguous);
}

void ValidatorRepeatedResults::Expect(const ValidatorPhoneNumber& repeat) {
  const uint64_t hash = HashOf(repeat);
  uint32_t& slot = slots[SlotOf(hash)];
  if (Content(slot) == kFree) slot = Packed(hash, kExpected);
}

void ValidatorRepeatedResults::Fill(const ValidatorPhoneNumber& first,
                                    const ValidatorOfflineResult& result) {
  const uint64_t hash = HashOf(first);
  const std::optional<size_t> index = IndexOf(hash);
  if (!index.has_value()) return;
  uint32_t& slot = slots[*index];
  slot = Packed(hash, Content(slot) == kExpected ? ContentOf(result) : kAmbiguous);
}

std::optional<ValidatorOfflineResult> ValidatorRepeatedResults::Find(
    const ValidatorPhoneNumber& record) const {
  const std::optional<size_t> index = IndexOf(HashOf(record));
  if (!index.has_value()) return std::nullopt;
  const uint32_t content = Content(slots[*index]);
  if (content < kFirstResult) return std::nullopt;
  return results[content - kFirstResult];
}

uint64_t ValidatorRepeatedResults::HashOf(const ValidatorPhoneNumber& record) {
  uint64_t hash = 0;
  std::memcpy(&hash, record.key.data(), sizeof hash);
  return hash;
}

// The content that stands for a result; ambiguous, so that its repeats are
// checked, in the unlikely case of too many distinct results.
uint32_t ValidatorRepeatedResults::ContentOf(const ValidatorOfflineResult& result) {
  static_assert(sizeof result == sizeof(uint32_t));
  uint32_t key = 0;
  std::memcpy(&key, &result, sizeof key);
  const auto found = indexes.find(key);
  if (found != indexes.end()) return found->second;
  const uint32_t content = static_cast<uint32_t>(results.size()) + kFirstResult;
  if (content > 0xFFFF) return kAmbiguous;
  results.push_back(result);
  indexes.emplace(key, content);
  return content;
}

// The hash's slot: the first on its way with its tag, else the free slot
// where the way ends.
size_t ValidatorRepeatedResults::SlotOf(uint64_t hash) const {
  return slots.Find(hash, [tag = Tag(hash)](uint32_t slot) {
    return Content(slot) == kFree || slot >> 16 == tag;
  });
}

// The hash's slot; nothing when it has none.
std::optional<size_t> ValidatorRepeatedResults::IndexOf(uint64_t hash) const {
  const size_t index = SlotOf(hash);
  if (Content(slots[index]) == kFree) return std::nullopt;
  return index;
}
