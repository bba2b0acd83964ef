#pragma once
// A latch that one thread opens and others wait for; opening it again does
// nothing.
#include <condition_variable>
#include <mutex>

class Latch {
 public:
  void Open() {
    std::lock_guard<std::mutex> held(lock);
    open = true;
    opened.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> held(lock);
    opened.wait(held, [this] { return open; });
  }

 private:
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
};
