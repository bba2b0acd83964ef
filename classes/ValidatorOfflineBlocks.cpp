/*
 * Runs visit over blocks of kBlockSize records through ValidatorParallel::ForWatched, whose
 * watcher calls Tell to report the checked count.
 */
#include "ValidatorOfflineBlocks.h"

#include "ValidatorParallel.h"

bool ValidatorOfflineBlocks::Run(Threads threads,
                                 const std::function<size_t(size_t first, size_t end)>& visit) {
  const size_t blocks = BlockCount();
  const auto runBlock = [&](size_t block, size_t) {
    const size_t first = block * kBlockSize;
    // checked is atomic because blocks finish on different threads.
    checked += visit(first, first + BlockSize(block));
  };
  const size_t workers =
      threads == Threads::Parallel ? ValidatorParallel::Workers(blocks, threadCount) : 1;
  return ValidatorParallel::ForWatched(
      blocks, workers, runBlock, [this] { return Tell(); }, kProgressInterval);
}

// Without a progress nothing can cancel, so Tell then always answers true.
bool ValidatorOfflineBlocks::Tell() const { return !progress || progress(checked.load(), count); }
