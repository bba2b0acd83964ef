/*
 * Records the holding thread beside a std::mutex and checks it before blocking, so relocking from
 * the same thread throws instead of deadlocking.
 */
#include "FWMutex.h"

#include "FWException.h"

void FWMutex::lock() {
  if (owner.load() == std::this_thread::get_id()) FW_THROW(FWEOperationNotAvailable, "lock");
  mutex.lock();
  owner.store(std::this_thread::get_id());
}

void FWMutex::unlock() {
  if (owner.load() != std::this_thread::get_id()) FW_THROW(FWEOperationNotAvailable, "unlock");
  owner.store(std::thread::id());
  mutex.unlock();
}
