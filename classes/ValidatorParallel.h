#pragma once
// ValidatorParallel: runs the per-line work of big lists on the machine's
// cores. The work is cut into numbered parts; callers arrange that the result
// does not depend on which thread ran a part or in which order, so that a
// list reads the same on one core as on many.
//
// A thread that the system refuses to start (std::system_error) leaves its
// parts to the threads that did start, or to the calling thread when none
// did: the work is done all the same, only slower.
//
// Thread rules: every function may be called from any number of threads at
// once, and from inside the work of another; SetThreadStarter only while no
// work runs.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace ValidatorParallel {

// The number of threads that work on parts: threads (0 for the machine's
// cores), but no more than there are parts, and at least 1.
size_t Workers(size_t parts, size_t threads);

// Work stopped by a StopWhen.
class Stopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the work was stopped"; }
};

// While one lives on a thread, the work that thread runs through For stops
// once stop answers true: For asks it on that thread before each part that
// thread does, then skips the parts not yet started and throws Stopped once
// every thread has stopped. So long work can be cancelled between its parts
// by whoever started it, without the work knowing. stop is only ever called
// on the thread that made the StopWhen; an empty one changes nothing. The
// innermost one counts.
class StopWhen {
 public:
  explicit StopWhen(std::function<bool()> stop);
  ~StopWhen();
  StopWhen(const StopWhen&) = delete;
  StopWhen& operator=(const StopWhen&) = delete;

 private:
  std::function<bool()> stop;
  const std::function<bool()>* outer;  // the test that counted before
};

// Runs work(part, worker) once for every part in [0, parts) on `workers`
// threads, the calling thread being one of them; worker, below workers,
// names the thread, so that each can keep state of its own. Parts are handed
// out in ascending order as threads become free. When a part throws, the
// parts not yet started are skipped and the first exception is rethrown once
// every thread has stopped. A StopWhen of the calling thread stops it too.
void For(size_t parts, size_t workers, const std::function<void(size_t part, size_t worker)>& work);

// Runs work(part, worker) once for every part in [0, parts) on `workers`
// threads of their own, parts handed out in ascending order, while the
// calling thread calls watch about every interval until they are done. watch
// answering false stops the work: parts not yet started are skipped, watch
// is not called again, and ForWatched answers false. When a part or watch
// throws, the parts not yet started are skipped and the first exception is
// rethrown once every thread has stopped. When no thread can be started, the
// calling thread does the parts itself as worker 0, calling watch between
// them.
bool ForWatched(size_t parts, size_t workers,
                const std::function<void(size_t part, size_t worker)>& work,
                const std::function<bool()>& watch, std::chrono::milliseconds interval);

// Builds every part in [0, parts) into a text on `workers` threads of their
// own and hands the texts to deliver on the calling thread, in the order of
// the parts, while later parts are being built; a single part is built on
// the calling thread, there being no later part. The texts' buffers are used
// again: no more than two per worker exist at a time, so the memory held is
// that of a few parts however many there are. build gets its buffer empty,
// with the room an earlier part left in it. deliver answering false stops the
// work, and InOrder answers false; parts not yet started are skipped. When a
// part throws, the first exception is rethrown once every thread has stopped.
bool InOrder(size_t parts, size_t workers,
             const std::function<void(size_t part, std::string& text)>& build,
             const std::function<bool(std::string_view text)>& deliver);

// Readies the untouched memory of a big buffer, such as the reserved room of
// a vector, before it is first written: huge pages where the system offers
// them, made present by `workers` threads in parallel, since a first touch
// of fresh memory costs more than writing it.
void PrepareMemory(void* start, size_t size, size_t workers);

// Starts a thread running body, or throws std::system_error as std::thread
// does when the system refuses one.
using ThreadStarter = std::thread (*)(std::function<void()> body);

// The seam through which the functions above start their threads: tests put
// in a starter that refuses some threads, as a system out of threads does,
// and null puts std::thread back. Answers the starter it replaces.
ThreadStarter SetThreadStarter(ThreadStarter starter);

}  // namespace ValidatorParallel
