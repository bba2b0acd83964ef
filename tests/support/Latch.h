#pragma once
// A latch that one thread opens and others wait for; opening it again does
// nothing. A wait gives up after a generous limit, which only guards a test
// against hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>

class Latch {
 public:
  static constexpr std::chrono::seconds kHangLimit{30};

  void Open() {
    std::lock_guard<std::mutex> held(lock);
    open = true;
    opened.notify_all();
  }
  // Whether it opened within limit.
  bool Wait(std::chrono::seconds limit = kHangLimit) const {
    std::unique_lock<std::mutex> held(lock);
    return opened.wait_for(held, limit, [this] { return open; });
  }

 private:
  mutable std::mutex lock;
  mutable std::condition_variable opened;
  bool open = false;
};
