#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "FWException.h"
#include "FWNotificationRecorder.h"
#include "FWPublishSubscribe.h"

namespace {

class TestPublisher : public FWPublisher {};

// Relies on the base destructor alone to unlink it.
class CountingSubscriber : public FWSubscriber {
 public:
  void Notify(const FWNotification&, FWPublisher*) override { ++calls; }
  int calls = 0;
};

// Unlinks itself from its publisher when notified.
class LeavingSubscriber : public FWSubscriber {
 public:
  void Notify(const FWNotification&, FWPublisher* publisher) override {
    ++calls;
    Unsubscribe(publisher, this);
  }
  int calls = 0;
};

// Unlinks another subscriber when notified.
class EvictingSubscriber : public FWSubscriber {
 public:
  void Notify(const FWNotification&, FWPublisher* publisher) override {
    ++calls;
    Unsubscribe(publisher, victim);
  }
  FWSubscriber* victim = nullptr;
  int calls = 0;
};

void ExpectInternalError(const FWException& e) {
  EXPECT_EQ(kFWEInternal, e.GetNotification().GetCode());
  const std::string prefix = "internal consistency error (src\\FWPublishSubscribe.cpp:";
  EXPECT_EQ(prefix, e.GetMessage().substr(0, prefix.size()));
  EXPECT_EQ(')', e.GetMessage().back());
}

}  // namespace

TEST(FWPublishSubscribe, PublishCallsNotifyWithNotificationAndPublisher) {
  TestPublisher publisher;
  FWNotificationRecorder subscriber;
  Subscribe(&publisher, &subscriber);

  publisher.Publish(FWNotification("text", 12, FWNotification::Warning));

  const auto entries = subscriber.Entries();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("text", entries[0].notification.GetMessage());
  EXPECT_EQ(12, entries[0].notification.GetCode());
  EXPECT_EQ(FWNotification::Warning, entries[0].notification.GetSeverity());
  EXPECT_EQ(&publisher, entries[0].publisher);
}

TEST(FWPublishSubscribe, SubscribingTwiceNotifiesOnce) {
  TestPublisher publisher;
  FWNotificationRecorder subscriber;
  Subscribe(&publisher, &subscriber);
  Subscribe(&publisher, &subscriber);

  publisher.Publish(FWNotification(3));

  EXPECT_EQ(std::vector<int>{3}, subscriber.Codes());
}

TEST(FWPublishSubscribe, LinksAreManyToMany) {
  TestPublisher first;
  TestPublisher second;
  FWNotificationRecorder a;
  FWNotificationRecorder b;
  Subscribe(&first, &a);
  Subscribe(&first, &b);
  Subscribe(&second, &b);

  first.Publish(FWNotification(1));
  second.Publish(FWNotification(2));

  EXPECT_EQ(std::vector<int>{1}, a.Codes());
  EXPECT_EQ((std::vector<int>{1, 2}), b.Codes());
  EXPECT_EQ(&second, b.Entries()[1].publisher);
}

TEST(FWPublishSubscribe, UnsubscribeStopsDelivery) {
  TestPublisher publisher;
  FWNotificationRecorder kept;
  FWNotificationRecorder removed;
  Subscribe(&publisher, &kept);
  Subscribe(&publisher, &removed);

  Unsubscribe(&publisher, &removed);
  Unsubscribe(&publisher, &removed);  // not linked any more: no effect
  publisher.Publish(FWNotification(5));

  EXPECT_EQ(std::vector<int>{5}, kept.Codes());
  EXPECT_TRUE(removed.Codes().empty());
}

TEST(FWPublishSubscribe, PublishWithoutSubscribersHasNoEffect) {
  TestPublisher publisher;
  EXPECT_NO_THROW(publisher.Publish(FWNotification(1)));
}

TEST(FWPublishSubscribe, DestroyedSubscriberIsUnlinked) {
  // Under the address sanitizer a dangling link would show as a use after free.
  auto publisher = std::make_unique<TestPublisher>();
  FWNotificationRecorder survivor;
  auto subscriber = std::make_unique<CountingSubscriber>();
  Subscribe(publisher.get(), subscriber.get());
  Subscribe(publisher.get(), &survivor);

  subscriber.reset();
  publisher->Publish(FWNotification(7));
  publisher.reset();

  EXPECT_EQ(std::vector<int>{7}, survivor.Codes());
}

TEST(FWPublishSubscribe, DestroyedPublisherIsUnlinked) {
  auto publisher = std::make_unique<TestPublisher>();
  TestPublisher other;
  auto subscriber = std::make_unique<CountingSubscriber>();
  Subscribe(publisher.get(), subscriber.get());
  Subscribe(&other, subscriber.get());

  publisher.reset();
  other.Publish(FWNotification(8));
  EXPECT_EQ(1, subscriber->calls);
  subscriber.reset();  // must not touch the destroyed publisher

  other.Publish(FWNotification(9));
}

TEST(FWPublishSubscribe, NullArgumentsThrowInternalError) {
  TestPublisher publisher;
  FWNotificationRecorder subscriber;
  const struct {
    const char* name;
    FWPublisher* publisher;
    FWSubscriber* subscriber;
  } cases[] = {
      {"null subscriber", &publisher, nullptr},
      {"null publisher", nullptr, &subscriber},
      {"both null", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Subscribe(c.publisher, c.subscriber);
      ADD_FAILURE() << "Subscribe did not throw";
    } catch (const FWEInternal& e) {
      ExpectInternalError(e);
    }
    try {
      Unsubscribe(c.publisher, c.subscriber);
      ADD_FAILURE() << "Unsubscribe did not throw";
    } catch (const FWEInternal& e) {
      ExpectInternalError(e);
    }
  }
}

TEST(FWPublishSubscribe, SubscriberMayUnsubscribeItselfInsideNotify) {
  TestPublisher publisher;
  LeavingSubscriber leaving;
  FWNotificationRecorder other;
  Subscribe(&publisher, &leaving);
  Subscribe(&publisher, &other);

  publisher.Publish(FWNotification(1));
  publisher.Publish(FWNotification(2));

  EXPECT_EQ(1, leaving.calls);
  EXPECT_EQ((std::vector<int>{1, 2}), other.Codes());
}

TEST(FWPublishSubscribe, SubscriberUnlinkedDuringDeliveryIsNotNotifiedAfterwards) {
  TestPublisher publisher;
  auto evicting = std::make_unique<EvictingSubscriber>();
  auto victim = std::make_unique<FWNotificationRecorder>();
  evicting->victim = victim.get();
  Subscribe(&publisher, evicting.get());
  Subscribe(&publisher, victim.get());

  publisher.Publish(FWNotification(1));

  // The victim was either notified before the eviction or not at all.
  EXPECT_EQ(1, evicting->calls);
  EXPECT_LE(victim->Codes().size(), 1u);
  publisher.Publish(FWNotification(2));
  const std::vector<int> codes = victim->Codes();
  EXPECT_EQ(0, std::count(codes.begin(), codes.end(), 2));
}

TEST(FWPublishSubscribe, SubscriberMayBeDestroyedWhileAnotherThreadPublishes) {
  TestPublisher publisher;
  auto subscriber = std::make_unique<FWNotificationRecorder>();
  Subscribe(&publisher, subscriber.get());
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop.load()) publisher.Publish(FWNotification(1));
  });

  ASSERT_TRUE(subscriber->WaitForCount(1));
  // Its destructor unlinks it first, waiting for a delivery in progress.
  subscriber.reset();
  stop.store(true);
  worker.join();
}
