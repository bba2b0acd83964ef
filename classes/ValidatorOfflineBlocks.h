#pragma once
// ValidatorOfflineBlocks: the offline check of a list's numbers runs block by
// block, kBlockSize records at a time: on the machine's cores, or on one
// thread in the blocks' order, while the calling thread tells the progress
// every kProgressInterval and sees a cancel.
//
// Thread rules: Run on one thread at a time; its visits run on the threads
// it starts, and count the numbers checked atomically.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ValidatorOfflineCheck.h"

class ValidatorOfflineBlocks {
 public:
  static constexpr size_t kBlockSize = 1024;
  static constexpr std::chrono::milliseconds kProgressInterval{100};
  // How Run goes through the blocks.
  enum class Threads { Parallel, One };

  // The blocks of count records; progress must outlive this object.
  ValidatorOfflineBlocks(size_t count, const ValidatorOfflineCheck::Progress& progress,
                         unsigned threadCount)
      : count(count), progress(progress), threadCount(threadCount) {}

  size_t BlockCount() const { return (count + kBlockSize - 1) / kBlockSize; }
  size_t BlockSize(size_t block) const { return std::min(kBlockSize, count - block * kBlockSize); }
  unsigned ThreadCount() const { return threadCount; }

  // Calls visit(first, end) for the record indexes of each block, on the
  // machine's cores (Threads::Parallel) or on one thread in the blocks'
  // order (Threads::One); visit answers how many numbers it checked. False
  // when the progress cancelled.
  bool Run(Threads threads, const std::function<size_t(size_t first, size_t end)>& visit);
  // Tells the progress: the numbers checked so far of all; false when it
  // cancelled.
  bool Tell() const;

 private:
  const size_t count;
  const ValidatorOfflineCheck::Progress& progress;
  const unsigned threadCount;
  std::atomic<size_t> checked{0};
};
