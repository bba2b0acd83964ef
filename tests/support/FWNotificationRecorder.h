#pragma once
// A subscriber for tests that records every notification it receives with
// its publisher. Safe to read while a publisher on another thread delivers.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "FWPublishSubscribe.h"

class FWNotificationRecorder : public FWSubscriber {
 public:
  struct Entry {
    FWNotification notification;
    FWPublisher* publisher;
  };

  // A publisher on another thread may still publish.
  ~FWNotificationRecorder() override { UnsubscribeAll(); }

  void Notify(const FWNotification& notification, FWPublisher* publisher) override {
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back({notification, publisher});
    arrived.notify_all();
  }

  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> guard(lock);
    return entries;
  }

  // The codes received, in order.
  std::vector<int> Codes() const {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<int> codes;
    for (const Entry& entry : entries) codes.push_back(entry.notification.GetCode());
    return codes;
  }

  // Waits until count notifications have arrived; false when that does not
  // happen within the (generous) limit, which only guards against a hang.
  bool WaitForCount(size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) const {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, limit, [&] { return entries.size() >= count; });
  }

 private:
  mutable std::mutex lock;
  mutable std::condition_variable arrived;
  std::vector<Entry> entries;
};
