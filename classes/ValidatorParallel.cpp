#include "ValidatorParallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "FWPlatform.h"

namespace ValidatorParallel {

namespace {

std::thread StartStdThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<ThreadStarter> threadStarter{&StartStdThread};

std::thread StartThread(std::function<void()> body) {
  return threadStarter.load()(std::move(body));
}

}  // namespace

namespace {

// The stop test of the innermost StopWhen of this thread; null when none.
thread_local const std::function<bool()>* currentStop = nullptr;

}  // namespace

StopWhen::StopWhen(std::function<bool()> stop) : stop(std::move(stop)), outer(currentStop) {
  if (this->stop) currentStop = &this->stop;
}

StopWhen::~StopWhen() { currentStop = outer; }

size_t Workers(size_t parts, size_t threads) {
  // Asked once: the system reads a file for it each time, and a big list
  // read in pieces asks for each piece.
  static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  if (threads == 0) threads = cores;
  return std::max<size_t>(1, std::min(parts, threads));
}

void For(size_t parts, size_t workers,
         const std::function<void(size_t part, size_t worker)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstError;
  std::mutex errorLock;
  // Asked on the calling thread, worker 0, before each of its parts.
  const std::function<bool()>* const stop = currentStop;
  auto run = [&](size_t worker) {
    for (size_t part = next++; part < parts && !failed; part = next++) {
      try {
        if (worker == 0 && stop != nullptr && (*stop)()) throw Stopped();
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
      threads.push_back(StartThread([&run, worker] { run(worker); }));
    } catch (const std::system_error&) {
      break;  // fewer threads do the same parts
    }
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (firstError) std::rethrow_exception(firstError);
}

namespace {

// The shared state of ForWatched: parts are handed out in ascending order
// until there are none left or the work stopped.
class WatchedParts {
 public:
  WatchedParts(size_t parts, const std::function<void(size_t part, size_t worker)>& work)
      : parts(parts), work(work) {}

  // Does parts as worker on a thread of its own until there are none left
  // or the work stopped; then the thread counts as exited.
  void Work(size_t worker);
  // Waits up to interval for `threads` threads to have exited; true when
  // they have.
  bool WaitForExits(size_t threads, std::chrono::milliseconds interval);
  // Skips the parts not yet started; exception, when given, is rethrown at
  // the end unless an earlier one was.
  void Stop(std::exception_ptr exception = nullptr);
  std::exception_ptr Failure();

 private:
  const size_t parts;
  const std::function<void(size_t part, size_t worker)>& work;
  std::atomic<size_t> nextPart{0};
  std::atomic<bool> stopped{false};
  std::mutex lock;
  std::condition_variable exited;  // a thread exited
  size_t exitCount = 0;            // guarded by lock
  std::exception_ptr failure;      // guarded by lock
};

void WatchedParts::Work(size_t worker) {
  try {
    for (size_t part = nextPart++; part < parts && !stopped; part = nextPart++) {
      work(part, worker);
    }
  } catch (...) {
    Stop(std::current_exception());
  }
  std::lock_guard<std::mutex> held(lock);
  ++exitCount;
  exited.notify_one();
}

bool WatchedParts::WaitForExits(size_t threads, std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> held(lock);
  return exited.wait_for(held, interval, [this, threads] { return exitCount == threads; });
}

void WatchedParts::Stop(std::exception_ptr exception) {
  stopped = true;
  std::lock_guard<std::mutex> held(lock);
  if (!failure) failure = exception;
}

std::exception_ptr WatchedParts::Failure() {
  std::lock_guard<std::mutex> held(lock);
  return failure;
}

// ForWatched without threads of its own: the calling thread does the parts
// and calls watch whenever interval has passed.
bool DoWatchedParts(size_t parts, const std::function<void(size_t part, size_t worker)>& work,
                    const std::function<bool()>& watch, std::chrono::milliseconds interval) {
  auto nextWatch = std::chrono::steady_clock::now() + interval;
  for (size_t part = 0; part < parts; ++part) {
    work(part, 0);
    const auto now = std::chrono::steady_clock::now();
    if (now < nextWatch || part + 1 == parts) continue;
    if (!watch()) return false;
    nextWatch = now + interval;
  }
  return true;
}

}  // namespace

bool ForWatched(size_t parts, size_t workers,
                const std::function<void(size_t part, size_t worker)>& work,
                const std::function<bool()>& watch, std::chrono::milliseconds interval) {
  WatchedParts shared(parts, work);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t worker = 0; worker < workers; ++worker) {
    try {
      threads.push_back(StartThread([&shared, worker] { shared.Work(worker); }));
    } catch (const std::system_error&) {
      break;  // fewer threads do the same parts
    }
  }
  if (threads.empty()) return DoWatchedParts(parts, work, watch, interval);

  bool keepGoing = true;
  while (!shared.WaitForExits(threads.size(), interval)) {
    if (!keepGoing) continue;
    try {
      keepGoing = watch();
      if (!keepGoing) shared.Stop();
    } catch (...) {
      keepGoing = false;
      shared.Stop(std::current_exception());
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (shared.Failure()) std::rethrow_exception(shared.Failure());
  return keepGoing;
}

namespace {

// The shared state of InOrder: a ring of buffers, part p being built into
// buffer p % buffers.size() once part p - buffers.size() was delivered.
class OrderedParts {
 public:
  OrderedParts(size_t parts, size_t workers,
               const std::function<void(size_t part, std::string& text)>& build)
      : parts(parts), build(build), buffers(2 * workers), built(buffers.size(), false) {}

  // Builds parts until there are none left or the work stopped.
  void Work();
  // The text of the part, once it is built; null when the work stopped.
  const std::string* WaitFor(size_t part);
  // The part was delivered, and its buffer is free; keepGoing false stops
  // the work.
  void Delivered(size_t part, bool keepGoing);
  // Stops the work: parts not yet started are skipped.
  void Stop();
  std::exception_ptr Failure() const { return failure; }

 private:
  const size_t parts;
  const std::function<void(size_t part, std::string& text)>& build;
  std::vector<std::string> buffers;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<bool> built;  // guarded by lock, as are the fields below
  size_t nextPart = 0;      // the next part to build
  size_t delivered = 0;     // the parts delivered
  bool stopped = false;
  std::exception_ptr failure;
};

void OrderedParts::Work() {
  std::unique_lock<std::mutex> held(lock);
  for (;;) {
    changed.wait(held, [this] {
      return stopped || nextPart >= parts || nextPart < delivered + buffers.size();
    });
    if (stopped || nextPart >= parts) return;
    const size_t part = nextPart++;
    std::string& text = buffers[part % buffers.size()];
    held.unlock();
    try {
      text.clear();
      build(part, text);
    } catch (...) {
      held.lock();
      if (!failure) failure = std::current_exception();
      stopped = true;
      changed.notify_all();
      return;
    }
    held.lock();
    built[part % buffers.size()] = true;
    changed.notify_all();
  }
}

const std::string* OrderedParts::WaitFor(size_t part) {
  std::unique_lock<std::mutex> held(lock);
  changed.wait(held, [this, part] { return stopped || built[part % buffers.size()]; });
  return stopped ? nullptr : &buffers[part % buffers.size()];
}

void OrderedParts::Delivered(size_t part, bool keepGoing) {
  std::lock_guard<std::mutex> held(lock);
  built[part % buffers.size()] = false;
  ++delivered;
  if (!keepGoing) stopped = true;
  changed.notify_all();
}

void OrderedParts::Stop() {
  std::lock_guard<std::mutex> held(lock);
  stopped = true;
  changed.notify_all();
}

}  // namespace

bool InOrder(size_t parts, size_t workers,
             const std::function<void(size_t part, std::string& text)>& build,
             const std::function<bool(std::string_view text)>& deliver) {
  OrderedParts ordered(parts, workers, build);
  std::vector<std::thread> threads;
  // A single part has no later part to build meanwhile.
  if (parts > 1) threads.reserve(workers);
  for (size_t worker = 0; worker < workers && parts > 1; ++worker) {
    try {
      threads.push_back(StartThread([&ordered] { ordered.Work(); }));
    } catch (const std::system_error&) {
      break;  // fewer threads build the same parts
    }
  }
  if (threads.empty()) {
    // No thread of its own could start, or none is needed: the calling
    // thread builds each part just before delivering it.
    std::string text;
    for (size_t part = 0; part < parts; ++part) {
      text.clear();
      build(part, text);
      if (!deliver(text)) return false;
    }
    return true;
  }
  bool completed = true;
  try {
    for (size_t part = 0; part < parts && completed; ++part) {
      const std::string* text = ordered.WaitFor(part);
      if (text == nullptr) break;  // a part failed
      completed = deliver(*text);
      ordered.Delivered(part, completed);
    }
  } catch (...) {
    ordered.Stop();
    for (std::thread& thread : threads) thread.join();
    throw;
  }
  for (std::thread& thread : threads) thread.join();
  if (ordered.Failure()) std::rethrow_exception(ordered.Failure());
  return completed;
}

void PrepareMemory(void* start, size_t size, size_t workers) {
  // Small slices: the system holds the process's memory map while it makes a
  // slice present, and another thread that changes the map (allocating, as
  // the window's thread does while it paints) waits for the slice.
  static constexpr size_t kSlice = size_t{4} << 20;
  FWPlatform::AdviseHugePages(start, size);
  const size_t slices = (size + kSlice - 1) / kSlice;
  For(slices, Workers(slices, workers), [start, size](size_t slice, size_t) {
    const size_t offset = slice * kSlice;
    FWPlatform::PopulatePages(static_cast<char*>(start) + offset, std::min(kSlice, size - offset));
  });
}

ThreadStarter SetThreadStarter(ThreadStarter starter) {
  return threadStarter.exchange(starter != nullptr ? starter : &StartStdThread);
}

}  // namespace ValidatorParallel
