#pragma once
// ValidatorRecordSet: a set of the records of one list, by their indexes, one
// bit per record: a list of 126 million records takes 16 MB. The list reader
// keeps in one the records that are the first of their entry, so that work
// on the distinct entries of a big list of repeats, such as the offline
// check, need not look at every record to find them.
//
// Thread rules: AddConcurrently may be called from any number of threads at
// once; every other function only while no thread adds.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class ValidatorRecordSet {
 public:
  ValidatorRecordSet() = default;
  // An empty set of a list of `records` records.
  explicit ValidatorRecordSet(size_t records) : records(records), words((records + 63) / 64) {}

  // The number of records of the list, in the set or not.
  size_t RecordCount() const { return records; }

  void Add(size_t index) { words[index / 64] |= Bit(index); }
  // Add, from threads that add at once.
  void AddConcurrently(size_t index) {
    std::atomic_ref<uint64_t>(words[index / 64]).fetch_or(Bit(index), std::memory_order_relaxed);
  }
  bool Contains(size_t index) const { return (words[index / 64] & Bit(index)) != 0; }

  // Calls visit(index) for the indexes in [begin, end) in the set, ascending.
  template <typename Visit>
  void ForEachIn(size_t begin, size_t end, Visit visit) const {
    ForEachBitIn(begin, end, false, visit);
  }
  // Calls visit(index) for the indexes in [begin, end) not in the set.
  template <typename Visit>
  void ForEachNotIn(size_t begin, size_t end, Visit visit) const {
    ForEachBitIn(begin, end, true, visit);
  }
  // How many indexes in [begin, end) are in the set.
  size_t CountIn(size_t begin, size_t end) const {
    size_t count = 0;
    ForEachWordIn(begin, end, false, [&count](size_t, uint64_t bits) {
      count += static_cast<size_t>(std::popcount(bits));
    });
    return count;
  }

 private:
  static uint64_t Bit(size_t index) { return uint64_t{1} << (index % 64); }

  // Calls visit(first index, bits) for each word that holds indexes in
  // [begin, end), its bits outside the range cleared; inverted, the bits of
  // the indexes not in the set.
  template <typename Visit>
  void ForEachWordIn(size_t begin, size_t end, bool inverted, Visit visit) const {
    if (end > records) end = records;
    for (size_t word = begin / 64; begin < end; ++word) {
      uint64_t bits = inverted ? ~words[word] : words[word];
      bits &= ~uint64_t{0} << (begin % 64);
      const size_t wordEnd = (word + 1) * 64;
      if (end < wordEnd) bits &= ~(~uint64_t{0} << (end % 64));
      visit(word * 64, bits);
      begin = wordEnd;
    }
  }
  template <typename Visit>
  void ForEachBitIn(size_t begin, size_t end, bool inverted, Visit visit) const {
    ForEachWordIn(begin, end, inverted, [&visit](size_t first, uint64_t bits) {
      for (; bits != 0; bits &= bits - 1)
        visit(first + static_cast<size_t>(std::countr_zero(bits)));
    });
  }

  size_t records = 0;
  std::vector<uint64_t> words;
};
