#include "ValidatorParallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "FWPlatform.h"

namespace ValidatorParallel {

size_t Workers(size_t parts, size_t threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(1, std::min(parts, threads));
}

void For(size_t parts, size_t workers,
         const std::function<void(size_t part, size_t worker)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstError;
  std::mutex errorLock;
  auto run = [&](size_t worker) {
    for (size_t part = next++; part < parts && !failed; part = next++) {
      try {
        work(part, worker);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!failed.exchange(true)) firstError = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  if (workers > 1) threads.reserve(workers - 1);
  for (size_t worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(run, worker);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same parts
    }
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (firstError) std::rethrow_exception(firstError);
}

void PrepareMemory(void* start, size_t size, size_t workers) {
  static constexpr size_t kSlice = size_t{64} << 20;
  FWPlatform::AdviseHugePages(start, size);
  const size_t slices = (size + kSlice - 1) / kSlice;
  For(slices, Workers(slices, workers), [start, size](size_t slice, size_t) {
    const size_t offset = slice * kSlice;
    FWPlatform::PopulatePages(static_cast<char*>(start) + offset, std::min(kSlice, size - offset));
  });
}

}  // namespace ValidatorParallel
