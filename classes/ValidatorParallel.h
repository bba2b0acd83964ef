#pragma once
// ValidatorParallel: runs the per-line work of big lists on the machine's
// cores. The work is cut into numbered parts; callers arrange that the result
// does not depend on which thread ran a part or in which order, so that a
// list reads the same on one core as on many.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ValidatorParallel {

// The number of threads that work on parts: threads (0 for the machine's
// cores), but no more than there are parts, and at least 1.
size_t Workers(size_t parts, size_t threads);

// Runs work(part, worker) once for every part in [0, parts) on `workers`
// threads, the calling thread being one of them; worker, below workers,
// names the thread, so that each can keep state of its own. Parts are handed
// out in ascending order as threads become free. When a part throws, the
// parts not yet started are skipped and the first exception is rethrown once
// every thread has stopped.
void For(size_t parts, size_t workers, const std::function<void(size_t part, size_t worker)>& work);

// Builds every part in [0, parts) into a text on `workers` threads of their
// own and hands the texts to deliver on the calling thread, in the order of
// the parts, while later parts are being built. The texts' buffers are used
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

}  // namespace ValidatorParallel
