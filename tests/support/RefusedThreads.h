#pragma once
// Makes the system refuse threads to ValidatorParallel, as a system that has
// run out of them does: while a RefusedThreads lives, the threads after the
// first `allowed` it sees are refused with std::system_error. One at a time.
#include <atomic>
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "ValidatorParallel.h"

class RefusedThreads {
 public:
  explicit RefusedThreads(size_t allowed) {
    allowedCount = allowed;
    startedCount = 0;
    refusedCount = 0;
    previous = ValidatorParallel::SetThreadStarter(&Start);
  }
  ~RefusedThreads() { ValidatorParallel::SetThreadStarter(previous); }
  RefusedThreads(const RefusedThreads&) = delete;
  RefusedThreads& operator=(const RefusedThreads&) = delete;

  // How many threads were refused so far.
  size_t Refused() const { return refusedCount.load(); }

 private:
  static std::thread Start(std::function<void()> body) {
    if (startedCount.fetch_add(1) >= allowedCount) {
      ++refusedCount;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  }

  static inline std::atomic<size_t> allowedCount{0};
  static inline std::atomic<size_t> startedCount{0};
  static inline std::atomic<size_t> refusedCount{0};
  ValidatorParallel::ThreadStarter previous = nullptr;
};
