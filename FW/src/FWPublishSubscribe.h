#pragma once
// FWPublisher and FWSubscriber: synchronous many-to-many notification links.
//
// A publisher delivers each notification to every subscriber linked to it,
// once each, on the publishing thread, before Publish returns. Links own
// nothing: destroying either side removes its links from both sides.
//
// Thread rules: all links are guarded by one process-wide lock, which
// Publish holds while it delivers. So a subscriber may be unlinked on another
// thread while its publisher still publishes: the unlinking waits for a
// delivery in progress and no later delivery reaches it. A subscriber class
// that may be destroyed while a publisher on another thread can still
// publish calls UnsubscribeAll first in its own destructor (the base
// destructor runs only after the derived part is gone). The lock is
// recursive, so Notify may publish, subscribe or unsubscribe on its own
// thread; it must not wait for another thread that publishes. A publisher
// must not be destroyed while one of its own deliveries runs.

#include <set>

#include "FWNotification.h"

class FWSubscriber;

class FWPublisher {
 public:
  FWPublisher() = default;
  // Unlinks every subscriber still linked.
  virtual ~FWPublisher();
  FWPublisher(const FWPublisher&) = delete;
  FWPublisher& operator=(const FWPublisher&) = delete;

  // Calls Notify(notification, this) on every linked subscriber. The
  // notification lives only for the call; a subscriber that keeps it copies it.
  void Publish(const FWNotification& notification);

 private:
  friend void Subscribe(FWPublisher*, FWSubscriber*);
  friend void Unsubscribe(FWPublisher*, FWSubscriber*);
  friend class FWSubscriber;

  std::set<FWSubscriber*> subscribers;  // not owned
};

class FWSubscriber {
 public:
  FWSubscriber() = default;
  // Unlinks it from every publisher it listens to.
  virtual ~FWSubscriber();
  FWSubscriber(const FWSubscriber&) = delete;
  FWSubscriber& operator=(const FWSubscriber&) = delete;

  // Runs on the publisher's thread.
  virtual void Notify(const FWNotification& notification, FWPublisher* publisher) = 0;

 protected:
  // Unlinks it from every publisher; after it returns no delivery reaches it.
  void UnsubscribeAll();

 private:
  friend void Subscribe(FWPublisher*, FWSubscriber*);
  friend void Unsubscribe(FWPublisher*, FWSubscriber*);
  friend class FWPublisher;

  std::set<FWPublisher*> publishers;  // not owned
};

// Links the pair; linking a linked pair changes nothing. A null argument
// throws FWEInternal.
void Subscribe(FWPublisher* publisher, FWSubscriber* subscriber);
// Unlinks the pair; unlinking an unlinked pair changes nothing. A null
// argument throws FWEInternal.
void Unsubscribe(FWPublisher* publisher, FWSubscriber* subscriber);
