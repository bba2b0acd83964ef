#include "FWPublishSubscribe.h"

#include <mutex>
#include <vector>

#include "FWException.h"

namespace {

// Guards every link set and is held while a notification is delivered.
std::recursive_mutex& LinkLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

FWPublisher::~FWPublisher() {
  std::lock_guard<std::recursive_mutex> guard(LinkLock());
  for (FWSubscriber* subscriber : subscribers) subscriber->publishers.erase(this);
}

void FWPublisher::Publish(const FWNotification& notification) {
  std::lock_guard<std::recursive_mutex> guard(LinkLock());
  // A subscriber may unlink itself or others from inside Notify: walk a
  // snapshot and skip whoever has been unlinked meanwhile.
  const std::vector<FWSubscriber*> snapshot(subscribers.begin(), subscribers.end());
  for (FWSubscriber* subscriber : snapshot) {
    if (subscribers.count(subscriber) != 0) subscriber->Notify(notification, this);
  }
}

FWSubscriber::~FWSubscriber() { UnsubscribeAll(); }

void FWSubscriber::UnsubscribeAll() {
  std::lock_guard<std::recursive_mutex> guard(LinkLock());
  for (FWPublisher* publisher : publishers) publisher->subscribers.erase(this);
  publishers.clear();
}

void Subscribe(FWPublisher* publisher, FWSubscriber* subscriber) {
  FW_CHECK(publisher != nullptr && subscriber != nullptr);
  std::lock_guard<std::recursive_mutex> guard(LinkLock());
  publisher->subscribers.insert(subscriber);
  subscriber->publishers.insert(publisher);
}

void Unsubscribe(FWPublisher* publisher, FWSubscriber* subscriber) {
  FW_CHECK(publisher != nullptr && subscriber != nullptr);
  std::lock_guard<std::recursive_mutex> guard(LinkLock());
  publisher->subscribers.erase(subscriber);
  subscriber->publishers.erase(publisher);
}
