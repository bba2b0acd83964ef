/*
 * Wraps BSD sockets and the OpenSSL library in a layered socket stack whose failures all surface
 * as FWESocketError, carrying a code text from the tables below. FWSocketSystem is the
 * process-wide holder of the TLS context and of Select, which emulates select-style handle sets on
 * top of poll, in slices that honour FWThread stop requests. FWSocketAddress resolves names on a
 * detached thread, so a caller can give up at a deadline. FWSocketBase moves one chunk per call
 * between a descriptor and a string. FWConnectSocket adds nonblocking connect and TLS handshake
 * and shutdown steps, records in waitReadable and waitWritable which readiness an unfinished step
 * needs, and routes Select results back to that step; FWBufferedSocket adds input and output
 * strings, rate limits and notifications, and its Poll runs one round of interest, Select, read
 * side, then write side.
 */
#include "FWSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "FWException.h"
#include "FWLogStream.h"
#include "FWThread.h"
#include "FWURL.h"

namespace {

// ---- Error codes and texts ----
// Sockets report Winsock error codes and their fixed texts on every platform;
// system error numbers and resolver codes are mapped onto them here.

struct WinsockError {
  int code;
  const char* text;
};

// Searched front to back by SocketErrorText; a code not listed here, 0 included, reads as "No
// error".
constexpr WinsockError kWinsockErrors[] = {
    {10004, "Interrupted system call"},
    {10009, "WSAEBADF"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation in progress"},
    {10037, "Operation already in progress"},
    {10038, "Operation on nonsocket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Address not available"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Connection aborted"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket already connected"},
    {10057, "Socket not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "Host is down"},
    {10065, "Host is unreachable"},
    {10066, "WSAENOTEMPTY"},
    {10067, "Too many processes"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "Network subsystem unavailable"},
    {10092, "Winsock.dll version not supported"},
    {10093, "Network subsystem not initialised"},
    {10101, "WSAEDISCON"},
    {10109, "Authoritative answer: Service not found"},
    {11001, "Authoritative answer: Host not found"},
    {11002, "Non-authoritative: Host not found or server down"},
    {11003, "Non recoverable error"},
    {11004, "Valid name, no data record of requested type"},
};

struct ErrorMapping {
  int systemError;
  int code;
};

// Several system errors share one code, such as EACCES and EPERM, or EAGAIN and EWOULDBLOCK;
// SocketErrorCode takes the first match and answers 0 for any errno not listed.
constexpr ErrorMapping kErrnoCodes[] = {
    {EINTR, 10004},         {EBADF, 10009},           {EACCES, 10013},
    {EPERM, 10013},         {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},        {ENFILE, 10024},          {EWOULDBLOCK, 10035},
    {EAGAIN, 10035},        {EINPROGRESS, 10036},     {EALREADY, 10037},
    {ENOTSOCK, 10038},      {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},  {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},      {ENETUNREACH, 10051},     {ENETRESET, 10052},
    {ECONNABORTED, 10053},  {ECONNRESET, 10054},      {ENOBUFS, 10055},
    {ENOMEM, 10055},        {EISCONN, 10056},         {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},     {EPIPE, 10058},           {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061},    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},  {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
    {ENOTEMPTY, 10066},     {EUSERS, 10068},          {EDQUOT, 10069},
    {ESTALE, 10070},        {EREMOTE, 10071},
};

// The Winsock code of a resolver (getaddrinfo) error; systemError is the
// resolving thread's errno, which EAI_SYSTEM refers to.
int ResolverErrorCode(int resolverError, int systemError) {
  // EAI_NODATA and EAI_ADDRFAMILY give the same code, EAI_SYSTEM defers to the errno mapping, and
  // an unlisted resolver error gives 0, whose text is "No error".
  switch (resolverError) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA: return 11004;
    case EAI_ADDRFAMILY: return 11004;
    case EAI_SERVICE: return 10109;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_BADFLAGS: return 10022;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return FWSocketBase::SocketErrorCode(systemError);
    default: return 0;
  }
}

// Errors after which a receive or send simply moves no data.
bool IsTryAgain(int systemError) {
  // ENETDOWN is treated as a retry here: Receive and Send answer 0 bytes instead of throwing, so
  // the caller sees that nothing moved and polls again.
  return systemError == EINTR || systemError == EWOULDBLOCK || systemError == EAGAIN ||
         systemError == EINPROGRESS || systemError == ENETDOWN;
}

// SocketErrorText reads errno itself, so a caller must raise this right after the failing call, or
// set errno first, as CompleteConnect does with the socket's pending error.
[[noreturn]] void ThrowSocketError(const char* file, int line, const std::string& operation) {
  throw FWESocketError(FWSourcePath(file), line, operation, FWSocketBase::SocketErrorText());
}

// Reports the oldest queued TLS error and empties the queue, so a later report does not pick up
// stale entries.
[[noreturn]] void ThrowTlsError(const char* file, int line, const std::string& operation) {
  throw FWESocketError(FWSourcePath(file), line, operation, FWSocketBase::TlsErrorText());
}

// "(operation) <text of errno>" and "(operation) <TLS library's text>".
#define FW_THROW_SOCKET_ERROR(operation) ThrowSocketError(__FILE__, __LINE__, operation)
#define FW_THROW_TLS_ERROR(operation) ThrowTlsError(__FILE__, __LINE__, operation)

// Used where a failure must not throw, as in the FWSocketSystem constructor: the error goes to the
// log and start-up goes on.
void LogStartupError(const FWException& error) {
  FWLogStream::Instance().Log(error.GetNotification());
}

int64_t MillisecondsNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A name with a NUL byte is none: the C functions would see only its start.
bool IsIpAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  if (host.find('\0') != std::string::npos) return false;
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// ---- Stop requests and deadlines ----

// Blocking waits last at most this many milliseconds at a time, so that a
// stop request of the current thread (FWThread::Kill) ends them soon.
constexpr int kWaitSlice = 100;

void CheckStopRequest() {
  // Uses the operation name "select" and the text "operation cancelled", the same pair Resolve
  // stores when its wait is cancelled.
  if (FWThread::CurrentStopRequested()) FW_THROW(FWESocketError, "select", "operation cancelled");
}

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime DeadlineAfter(int milliseconds) {
  // A negative timeout counts as 0, so the deadline is now and the wait becomes a single check.
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
}

// Whole milliseconds until deadline (rounded up), at least 0.
int MillisecondsLeft(SteadyTime deadline) {
  // Rounding up keeps an unfinished wait from reading as over: 0.3 ms left gives 1, and only a
  // passed deadline gives 0.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

// The length of the next slice of a wait that ends at deadline.
int NextSlice(SteadyTime deadline) { return std::min(MillisecondsLeft(deadline), kWaitSlice); }

// ---- Name resolution ----

std::atomic<FWResolver> currentResolver{&::getaddrinfo};

// One resolution, run on a thread of its own so that the caller can give up
// on it. Caller and thread share the job: one that was given up finishes on
// its own and frees its result then.
class ResolverJob {
 public:
  // kFinished wins even when the job finishes right at the deadline, since Wait tests the finished
  // flag before the clock.
  enum Outcome { kFinished, kTimedOut, kCancelled };

  // Copies host, service, hints and the current resolver, because the detached thread may run on
  // after Resolve has returned; a later SetResolver does not affect a job already made.
  ResolverJob(const std::string& host, const std::string& service, const addrinfo& hints)
      : host(host), service(service), hints(hints), resolver(currentResolver.load()) {}
  // Runs when the last shared owner lets go, whether Resolve or the abandoned thread, so an answer
  // that arrives after a timeout is still freed.
  ~ResolverJob() {
    if (results != nullptr) freeaddrinfo(results);
  }
  ResolverJob(const ResolverJob&) = delete;
  ResolverJob& operator=(const ResolverJob&) = delete;

  void Run() {
    addrinfo* answer = nullptr;
    // Empty strings become null: a null host with AI_PASSIVE gives the wildcard address, and a
    // null service leaves the port 0.
    const int answerStatus = resolver(host.empty() ? nullptr : host.c_str(),
                                      service.empty() ? nullptr : service.c_str(), &hints, &answer);
    // errno is read before the lock is taken, because locking may change it and EAI_SYSTEM needs
    // the resolver's own value.
    const int answerError = errno;
    // Everything is stored under the lock before waiters are woken, so Wait never sees finished
    // without status, errno and results.
    std::lock_guard<std::mutex> guard(lock);
    status = answerStatus;
    systemError = answerError;
    results = answer;
    finished = true;
    done.notify_all();
  }

  // Waits in slices until the job has finished, the deadline has passed or
  // the current thread is asked to stop.
  Outcome Wait(SteadyTime deadline) {
    std::unique_lock<std::mutex> guard(lock);
    // Each slice lasts at most 100 ms, so 250 ms left waits 100, 100, then 50; between slices a
    // stop request ends the wait before the deadline is checked.
    while (!done.wait_for(guard, std::chrono::milliseconds(NextSlice(deadline)),
                          [this] { return finished; })) {
      if (FWThread::CurrentStopRequested()) return kCancelled;
      if (MillisecondsLeft(deadline) == 0) return kTimedOut;
    }
    return kFinished;
  }

  // Valid once Wait answered kFinished.
  int status = 0;
  int systemError = 0;
  addrinfo* results = nullptr;  // owned

 private:
  const std::string host;
  const std::string service;
  const addrinfo hints;
  const FWResolver resolver;
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};

// ---- SIGPIPE ----

// Keeps a write to a connection the peer has closed from raising SIGPIPE on
// this thread while the guard lives, without touching the process's
// disposition, which the programs it starts would inherit. The TLS library
// writes through the socket without MSG_NOSIGNAL, so its calls that may write
// run under this guard: SIGPIPE is blocked, and one they raised is taken off
// before it is unblocked again. errno survives the guard.
class SigpipeGuard {
 public:
  // Whether SIGPIPE was already pending is noted before the guarded call, so the destructor takes
  // off only one raised meanwhile, never one the thread had before.
  SigpipeGuard() {
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previousMask);
    wasPending = IsPending();
  }
  ~SigpipeGuard() {
    const int savedErrno = errno;
    // sigtimedwait with a zero timeout removes one pending SIGPIPE without waiting; doing it while
    // still blocked keeps it from being delivered when the mask is restored.
    if (!wasPending && IsPending()) {
      const timespec immediately{};
      sigtimedwait(&pipe, nullptr, &immediately);
    }
    // Restores the exact earlier mask, so a thread that already blocked SIGPIPE keeps it blocked.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    // The signal calls above may change errno, and callers read it afterwards, as the
    // SSL_ERROR_SYSCALL paths do for their error text.
    errno = savedErrno;
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  static bool IsPending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t pipe;
  sigset_t previousMask;
  bool wasPending = false;
};

template <typename Call>
int WithoutSigpipe(Call call) {
  const SigpipeGuard guard;
  return call();
}

// "(operation) Invalid argument": the TLS library refused a setting.
[[noreturn]] void ThrowInvalidSetting(const char* file, int line, const char* operation) {
  // Takes its text from the mapped EINVAL code rather than the TLS error queue.
  throw FWESocketError(FWSourcePath(file), line, operation,
                       FWSocketBase::SocketErrorText(FWSocketBase::SocketErrorCode(EINVAL)));
}

}  // namespace

// ---------------------------------------------------------------------------
// FWSocketSystem

FWSocketSystem& FWSocketSystem::Instance() {
  // Made on first use and kept until the process exits; C++ runs this construction once even when
  // several threads call at the same time.
  static FWSocketSystem instance;
  return instance;
}

FWSocketSystem::FWSocketSystem() {
  // BSD sockets need no start-up. SIGPIPE is kept off where a write may raise
  // it (MSG_NOSIGNAL, SigpipeGuard); its disposition stays the process's own.
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  tlsContext = SSL_CTX_new(TLS_method());
  // A failure is logged rather than thrown, so Instance still answers, with tlsContext null.
  if (tlsContext == nullptr) {
    LogStartupError(FWESocketError(FWSourcePath(__FILE__), __LINE__, "SSL context new",
                                   FWSocketBase::TlsErrorText()));
    return;
  }
  SSL_CTX_set_min_proto_version(tlsContext, TLS1_2_VERSION);
  // Loads the library's default locations of trusted certificates; a failure is only logged and
  // the context is kept.
  if (SSL_CTX_set_default_verify_paths(tlsContext) != 1) {
    LogStartupError(FWESocketError(FWSourcePath(__FILE__), __LINE__, "SSL set verify paths",
                                   FWSocketBase::TlsErrorText()));
  }
}

FWSocketSystem::~FWSocketSystem() { SSL_CTX_free(tlsContext); }

// The lowercase variable wins; an empty value counts as unset, so http_proxy="" with HTTP_PROXY
// set uses the latter, and both unset or empty answer empty.
std::string FWSocketSystem::SystemProxy() const {
  const char* setting = std::getenv("http_proxy");
  if (setting == nullptr || *setting == '\0') setting = std::getenv("HTTP_PROXY");
  if (setting == nullptr || *setting == '\0') return {};
  return FWURL(setting).HostAndPort();
}

// On return each set holds only the handles ready in that sense, and the answer is their total;
// timeout is in milliseconds.
int FWSocketSystem::Select(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                           int timeout) {
  // Only the first 1024 handles of each set are watched; the rest get no pollfd, and the filtering
  // at the end drops them from the result.
  constexpr size_t kMaximumHandles = 1024;
  const SteadyTime deadline = DeadlineAfter(timeout);
  CheckStopRequest();

  std::map<int, short> interest;
  // Masks of a handle in several sets are merged, so handle 7 in read and write becomes one pollfd
  // asking POLLIN|POLLOUT.
  auto collect = [&interest](const FWHandleSet& handles, short events) {
    size_t taken = 0;
    for (int handle : handles) {
      if (taken++ == kMaximumHandles) break;
      interest[handle] |= events;
    }
  };
  collect(read, POLLIN);
  collect(write, POLLOUT);
  // Error-only handles still get a pollfd that asks for no events, since poll reports POLLERR and
  // POLLHUP regardless.
  collect(error, 0);  // errors are always reported
  auto nothingReady = [&read, &write, &error] {
    read.clear();
    write.clear();
    error.clear();
    return 0;
  };
  // With nothing to watch, the call only sleeps out the timeout in slices, checking stop requests,
  // and answers 0 with every set emptied.
  if (interest.empty()) {
    while (MillisecondsLeft(deadline) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(NextSlice(deadline)));
      CheckStopRequest();
    }
    return nothingReady();
  }

  std::vector<pollfd> polled;
  for (const auto& [handle, events] : interest) polled.push_back({handle, events, 0});
  // Waits in slices; a signal does not end the wait early: it goes on for the time left.
  int result;
  // A zero timeout polls once without waiting; otherwise a slice that ends empty, or an EINTR,
  // checks for a stop request and polls again until the deadline.
  do {
    result = poll(polled.data(), polled.size(), NextSlice(deadline));
    if (result < 0 && errno != EINTR) FW_THROW_SOCKET_ERROR("select");
    // Stop requests are checked only when nothing is ready, so ready handles are still reported
    // when a stop came meanwhile.
    if (result <= 0) CheckStopRequest();
  } while (result <= 0 && MillisecondsLeft(deadline) > 0);
  if (result <= 0) return nothingReady();

  std::map<int, short> ready;
  for (const pollfd& entry : polled) {
    // POLLNVAL means the handle is not open; it fails the whole call with EBADF's text.
    if (entry.revents & POLLNVAL) {
      errno = EBADF;
      FW_THROW_SOCKET_ERROR("select");
    }
    ready[entry.fd] = entry.revents;
  }
  // A failed connect shows only in the error set, as it does with Winsock.
  auto keep = [&ready](FWHandleSet& handles, auto isReady) {
    FWHandleSet kept;
    for (int handle : handles) {
      auto found = ready.find(handle);
      if (found != ready.end() && isReady(handle, found->second)) kept.insert(handle);
    }
    handles.swap(kept);
  };
  // Copied before keep shrinks the error set, because the write filter needs the handles the
  // caller asked to watch for errors, not those found in error.
  const FWHandleSet errorWanted = error;
  // Hang-ups and errors count as readable, so the next receive meets the end of data or the error
  // itself.
  keep(read, [](int, short events) { return (events & (POLLIN | POLLHUP | POLLERR)) != 0; });
  // A nonblocking connect that fails raises POLLERR, often with POLLOUT; when the caller also
  // watches errors, the handle is kept out of write, so CompleteConnect sees only the error set
  // and reads SO_ERROR instead of declaring the connection made.
  keep(write, [&errorWanted](int handle, short events) {
    if ((events & POLLERR) && errorWanted.count(handle)) return false;
    return (events & (POLLOUT | POLLERR)) != 0;
  });
  keep(error, [](int, short events) { return (events & POLLERR) != 0; });
  // A handle ready in two sets counts twice.
  return static_cast<int>(read.size() + write.size() + error.size());
}

// ---------------------------------------------------------------------------
// FWSocketAddress

FWSocketAddress::FWSocketAddress(const std::string& host) { Resolve(host, "", 0, 0); }

// Affects only jobs made afterwards, each of which copies the function; the previous one is
// answered so it can be put back.
FWResolver FWSocketAddress::SetResolver(FWResolver resolver) {
  return currentResolver.exchange(resolver);
}

// Answers true only when the first result was stored; otherwise error holds the notification for
// the failure.
bool FWSocketAddress::Resolve(const std::string& host, const std::string& service, int protocol,
                              int family, int timeout) {
  addrinfo hints{};
  hints.ai_protocol = protocol;
  hints.ai_family = family;
  in_addr ipv4;
  // A dotted IPv4 literal is marked numeric, so getaddrinfo makes no lookup for it; IPv6 literals
  // go without the flag.
  if (inet_pton(AF_INET, host.c_str(), &ipv4) == 1) hints.ai_flags |= AI_NUMERICHOST;
  if (host.empty()) {
    hints.ai_flags |= AI_PASSIVE;
    if (family == 0) hints.ai_family = AF_INET;
  }
  // Other protocols leave the socket type open, so getaddrinfo may list an address once per type;
  // only the first entry is used either way.
  if (protocol == IPPROTO_TCP) hints.ai_socktype = SOCK_STREAM;
  if (protocol == IPPROTO_UDP) hints.ai_socktype = SOCK_DGRAM;

  const SteadyTime deadline = DeadlineAfter(timeout);
  // Shared between this call and the thread's lambda, so the job outlives an abandoned wait.
  auto job = std::make_shared<ResolverJob>(host, service, hints);
  try {
    std::thread([job] { job->Run(); }).detach();
  } catch (const std::system_error&) {
    // A job run here has finished before Wait starts, so Wait answers kFinished at once.
    job->Run();  // no thread to spare: resolve here, without a deadline
  }
  // Cleared before the wait, so an object that resolved earlier is invalid after any failed
  // attempt and NumericHost then answers empty.
  valid = false;
  // For example "getaddrinfo host:443"; the one-argument constructor, with its empty service,
  // gives "getaddrinfo host:".
  const std::string operation = "getaddrinfo " + host + ":" + service;
  switch (job->Wait(deadline)) {
    case ResolverJob::kCancelled:
      error = FWESocketError(FWSourcePath(__FILE__), __LINE__, "select", "operation cancelled")
                  .GetNotification();
      break;
    case ResolverJob::kTimedOut:
      error =
          FWESocketError(FWSourcePath(__FILE__), __LINE__, operation,
                         FWSocketBase::SocketErrorText(FWSocketBase::SocketErrorCode(ETIMEDOUT)))
              .GetNotification();
      break;
    case ResolverJob::kFinished:
      // A zero status with no entries, or an address larger than the storage, counts as failure
      // and is reported with the same code as EAI_NODATA.
      if (job->status != 0 || job->results == nullptr || job->results->ai_addrlen > kSize) {
        const int code =
            job->status != 0 ? ResolverErrorCode(job->status, job->systemError) : 11004;
        error = FWESocketError(FWSourcePath(__FILE__), __LINE__, operation,
                               FWSocketBase::SocketErrorText(code))
                    .GetNotification();
      } else {
        Assign(job->results->ai_addr, job->results->ai_addrlen);
      }
      break;
  }
  return valid;
}

// Zero-fills first, so a short address leaves no bytes of an earlier one behind; anything beyond
// kSize is cut. Resolved, peer and datagram-source addresses all pass through here.
void FWSocketAddress::Assign(const void* data, size_t length) {
  address.fill(0);
  std::memcpy(address.data(), data, std::min(length, kSize));
  valid = true;
}

// Reads the first two bytes, where Linux keeps the address family; a zero-filled address answers
// 0, AF_UNSPEC.
int FWSocketAddress::Family() const {
  uint16_t family;
  std::memcpy(&family, address.data(), sizeof family);
  return family;
}

// This is the length handed to bind, connect, sendto and getnameinfo; an unknown family hands over
// the whole storage.
size_t FWSocketAddress::Length() const {
  switch (Family()) {
    case AF_INET: return sizeof(sockaddr_in);
    case AF_INET6: return sizeof(sockaddr_in6);
    default: return kSize;
  }
}

std::string FWSocketAddress::NumericHost() const {
  if (!valid) return {};
  sockaddr_storage system{};
  std::memcpy(&system, address.data(), std::min(sizeof system, kSize));
  char host[1025];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&system), static_cast<socklen_t>(Length()),
                  host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return host;
}

bool FWSocketAddress::IsUnspecified() const {
  if (Family() == AF_INET) {
    sockaddr_in ipv4;
    std::memcpy(&ipv4, address.data(), sizeof ipv4);
    return ipv4.sin_addr.s_addr == htonl(INADDR_ANY);
  }
  if (Family() == AF_INET6) {
    sockaddr_in6 ipv6;
    std::memcpy(&ipv6, address.data(), sizeof ipv6);
    return IN6_IS_ADDR_UNSPECIFIED(&ipv6.sin6_addr);
  }
  return false;
}

// ---------------------------------------------------------------------------
// FWSocketBase

FWSocketBase::FWSocketBase() : receiveBuffer(std::make_unique<char[]>(kBufferSize)) {}

FWSocketBase::~FWSocketBase() { CloseHandle(); }

void FWSocketBase::Close() {
  CloseHandle();
  SetState(FWSocketState::Closed);
}

// Resetting to -1 makes a second call do nothing rather than close a descriptor number reused
// meanwhile; the result of close is ignored.
void FWSocketBase::CloseHandle() {
  if (handle >= 0) ::close(handle);
  handle = -1;
}

std::string FWSocketBase::SocketErrorText() { return SocketErrorText(SocketErrorCode(errno)); }

std::string FWSocketBase::SocketErrorText(int code) {
  for (const WinsockError& entry : kWinsockErrors) {
    if (entry.code == code) return entry.text;
  }
  return "No error";
}

int FWSocketBase::SocketErrorCode(int systemError) {
  for (const ErrorMapping& entry : kErrnoCodes) {
    if (entry.systemError == systemError) return entry.code;
  }
  return 0;
}

std::string FWSocketBase::TlsErrorText() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[512];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Bounds the chunk to the receive buffer: receiveChunk 0 gives 1 and anything above kBufferSize
// gives kBufferSize, so one receive never writes past receiveBuffer.
size_t FWSocketBase::ReceiveChunk() const {
  return static_cast<size_t>(std::clamp(receiveChunk, 1, kBufferSize));
}

size_t FWSocketBase::SendChunk() const {
  return static_cast<size_t>(std::clamp(sendChunk, 1, kBufferSize));
}

void FWSocketBase::SetState(FWSocketState newState) { state = newState; }

void FWSocketBase::Create(int protocol, int family, bool blocking) {
  // A second Create on an open socket throws. ICMP gets a raw socket, TCP a stream and every other
  // protocol a datagram socket; SOCK_CLOEXEC keeps the descriptor out of programs this process
  // starts.
  if (handle >= 0) FW_THROW(FWEOperationNotAvailable, "create");
  const int type = protocol == IPPROTO_ICMP  ? SOCK_RAW
                   : protocol == IPPROTO_TCP ? SOCK_STREAM
                                             : SOCK_DGRAM;
  handle = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (handle < 0) FW_THROW_SOCKET_ERROR("socket");
  // Raw ICMP sockets get state Datagram too, so Receive and Send use recvfrom and sendto for them.
  SetState(type == SOCK_STREAM ? FWSocketState::Created : FWSocketState::Datagram);
  SetBlocking(blocking);
}

// Changes only O_NONBLOCK and keeps the other file status flags; a failure throws under the name
// "socket ioctl".
void FWSocketBase::SetBlocking(bool on) {
  const int flags = fcntl(handle, F_GETFL);
  if (flags < 0 || fcntl(handle, F_SETFL, on ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0) {
    FW_THROW_SOCKET_ERROR("socket ioctl");
  }
  blocking = on;
}

void FWSocketBase::Bind(const FWSocketAddress& address) {
  // Linger on with zero time makes close drop the connection at once instead of ending it
  // gracefully; the result of setsockopt is not checked.
  const linger immediate{1, 0};
  setsockopt(handle, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
  // An IPv6 wildcard bound with V6ONLY takes only IPv6 traffic, leaving the same port free for an
  // IPv4 wildcard socket.
  if (address.Family() == AF_INET6 && address.IsUnspecified()) {
    const int on = 1;
    setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  if (::bind(handle, static_cast<const sockaddr*>(address.Data()),
             static_cast<socklen_t>(address.Length())) != 0) {
    FW_THROW_SOCKET_ERROR("bind");
  }
}

FWSocketAddress FWSocketBase::PeerAddress() const {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    FW_THROW_SOCKET_ERROR("getpeername");
  }
  FWSocketAddress address;
  address.Assign(&peer, length);
  return address;
}

// data must hold ReceiveChunk bytes. An answer of 0 means nothing arrived, an empty datagram, or
// the end of a stream; closed is set only for the last, and only in state Connected.
size_t FWSocketBase::Receive(char* data, bool& closed) {
  closed = false;
  ssize_t count;
  if (state == FWSocketState::Datagram) {
    sockaddr_storage sender{};
    socklen_t length = sizeof sender;
    count = ::recvfrom(handle, data, ReceiveChunk(), 0, reinterpret_cast<sockaddr*>(&sender),
                       &length);
    // The sender is recorded even for an empty datagram, so datagramSource names the sender of the
    // last datagram received.
    if (count >= 0) datagramSource.Assign(&sender, length);
  } else {
    count = ::recv(handle, data, ReceiveChunk(), 0);
  }
  if (count < 0) {
    if (IsTryAgain(errno)) return 0;
    FW_THROW_SOCKET_ERROR("receive");
  }
  if (count == 0 && state == FWSocketState::Connected) closed = true;
  return static_cast<size_t>(count);
}

// Sends at most one chunk from position and answers how many bytes went, which may be fewer; the
// caller advances position. This base never sets closed: a write to a closed peer throws instead,
// MSG_NOSIGNAL having kept SIGPIPE away.
size_t FWSocketBase::Send(const std::string& buffer, size_t position, bool& closed) {
  closed = false;
  if (position >= buffer.size()) return 0;
  const size_t length = std::min(buffer.size() - position, SendChunk());
  ssize_t count;
  if (state == FWSocketState::Datagram) {
    count = ::sendto(handle, buffer.data() + position, length, MSG_NOSIGNAL,
                     static_cast<const sockaddr*>(datagramTarget.Data()),
                     static_cast<socklen_t>(datagramTarget.Length()));
  } else {
    count = ::send(handle, buffer.data() + position, length, MSG_NOSIGNAL);
  }
  if (count < 0) {
    if (IsTryAgain(errno)) return 0;
    FW_THROW_SOCKET_ERROR("send");
  }
  return static_cast<size_t>(count);
}

// A closed peer is recorded, then either thrown or answered as 0; data passes through
// receiveBuffer, so the log sees exactly the bytes appended.
size_t FWSocketBase::ReceiveInto(std::string& buffer) {
  bool closed = false;
  const size_t count = Receive(receiveBuffer.get(), closed);
  if (closed) {
    SetState(FWSocketState::PeerClosed);
    if (throwOnPeerClose) FW_THROW(FWESocketError, "read", "connection closed by peer");
    return 0;
  }
  buffer.append(receiveBuffer.get(), count);
  if (receiveLog && count > 0) receiveLog->Write(std::string(receiveBuffer.get(), count));
  return count;
}

size_t FWSocketBase::SendFrom(const std::string& buffer, size_t& position) {
  bool closed = false;
  const size_t count = Send(buffer, position, closed);
  if (closed) {
    SetState(FWSocketState::PeerClosed);
    if (throwOnPeerClose) FW_THROW(FWESocketError, "write", "connection closed by peer");
    return 0;
  }
  if (sendLog && count > 0) sendLog->Write(buffer.substr(position, count));
  position += count;
  return count;
}

// Erasing the handle marks the readiness as used, so another handler given the same sets does not
// act on it again.
void FWSocketBase::HandleReadable(FWHandleSet& read, FWHandleSet&, FWHandleSet&,
                                  std::string& buffer) {
  if (handle >= 0 && read.erase(handle)) ReceiveInto(buffer);
}

void FWSocketBase::HandleWritable(FWHandleSet&, FWHandleSet& write, FWHandleSet&,
                                  const std::string& buffer, size_t& position) {
  if (handle >= 0 && write.erase(handle)) SendFrom(buffer, position);
}

void FWSocketBase::AddReadInterest(FWHandleSet& read, FWHandleSet&, FWHandleSet&) {
  if (handle >= 0) read.insert(handle);
}

void FWSocketBase::AddWriteInterest(FWHandleSet&, FWHandleSet& write, FWHandleSet&) {
  if (handle >= 0) write.insert(handle);
}

// ---------------------------------------------------------------------------
// FWConnectSocket

FWConnectSocket::~FWConnectSocket() { FreeTls(); }

// TLS goes first because its I/O object uses the descriptor, which the base closes next.
void FWConnectSocket::Close() {
  FreeTls();
  FWSocketBase::Close();
}

// Also clears any wait, so interest reverts to plain reads and writes once the TLS connection is
// gone.
void FWConnectSocket::FreeTls() {
  SSL_free(tlsConnection);  // frees the I/O object too
  tlsConnection = nullptr;
  waitReadable = kWaitNone;
  waitWritable = kWaitNone;
}

bool FWConnectSocket::WantsRead() { return handle >= 0; }

bool FWConnectSocket::WantsWrite() { return handle >= 0; }

// A blocking connect that fails always throws; a nonblocking one that has started leaves state
// Connecting and is finished by CompleteConnect once Select reports the handle.
void FWConnectSocket::Connect(const FWSocketAddress& address) {
  if (::connect(handle, static_cast<const sockaddr*>(address.Data()),
                static_cast<socklen_t>(address.Length())) != 0 &&
      (blocking || (errno != EINPROGRESS && errno != EWOULDBLOCK))) {
    FW_THROW_SOCKET_ERROR("connect");
  }
  if (blocking) {
    // The blocking handshake runs before the state changes, so a failed handshake throws with the
    // state left as it was.
    if (tls) StartHandshake();
    SetState(FWSocketState::Connected);
  } else {
    SetState(FWSocketState::Connecting);
  }
}

// With the handle in neither set the connect is still under way and nothing changes. A failure
// resets the state to Created and throws the socket's pending error under the name "connecting".
void FWConnectSocket::CompleteConnect(FWHandleSet& write, FWHandleSet& error) {
  if (write.erase(handle)) {
    if (tls) StartHandshake();
    SetState(FWSocketState::Connected);
  } else if (error.erase(handle)) {
    SetState(FWSocketState::Created);
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
      FW_THROW_SOCKET_ERROR("getsockopt");
    }
    errno = pending;
    FW_THROW_SOCKET_ERROR("connecting");
  }
}

// Before a connection the wish is only stored and applied at connect. On a connection, switching
// on starts the handshake at once; switching off begins the TLS shutdown, and tls turns false only
// once ShutdownStep completes.
void FWConnectSocket::SetTls(bool on) {
  if (on == tls) return;
  if (state != FWSocketState::Connected) {
    tls = on;
  } else if (on) {
    tls = true;
    StartHandshake();
  } else {
    ShutdownStep();
  }
}

void FWConnectSocket::StartHandshake() { HandshakeStep(tlsServer ? kWaitAccept : kWaitConnect); }

// The I/O object wraps the existing descriptor with BIO_NOCLOSE, so the descriptor is still closed
// only by CloseHandle. When SSL_new fails the I/O object is freed here, as no TLS connection owns
// it yet.
void FWConnectSocket::SetUpTls() {
  BIO* io = BIO_new_socket(handle, BIO_NOCLOSE);
  if (io == nullptr) FW_THROW_TLS_ERROR("BIO_new_socket");
  if (!blocking) BIO_set_nbio(io, 1);
  tlsConnection = SSL_new(FWSocketSystem::Instance().TlsContext());
  if (tlsConnection == nullptr) {
    BIO_free(io);
    FW_THROW_TLS_ERROR("SSL_new");
  }
  // The output buffer may move and grow between the retries of a write.
  SSL_set_mode(tlsConnection,
               SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // In blocking mode a read retries by itself after records that carry no application data instead
  // of asking the caller to read again.
  if (blocking) SSL_set_mode(tlsConnection, SSL_MODE_AUTO_RETRY);
  SSL_set_bio(tlsConnection, io, io);
  // The accepting side sets up neither peer verification nor a server name.
  if (tlsServer) return;

  // The handshake fails unless the peer's chain verifies against the context's trusted
  // certificates and matches the name set below.
  SSL_set_verify(tlsConnection, SSL_VERIFY_PEER, nullptr);
  X509_VERIFY_PARAM* verification = SSL_get0_param(tlsConnection);
  // Only the subject alternative names count, never the subject's common name.
  X509_VERIFY_PARAM_set_hostflags(verification, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  // A check that cannot be set up fails the connection: without it any
  // certificate of a trusted authority would pass.
  const std::string name = tlsHost.empty() ? PeerAddress().NumericHost() : tlsHost;
  if (IsIpAddress(name)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(verification, name.c_str()) != 1) {
      ThrowInvalidSetting(__FILE__, __LINE__, "X509_VERIFY_PARAM_set1_ip_asc");
    }
    return;
  }
  // With its length, so that a name with a NUL byte is refused rather than
  // cut short; an empty name would switch the check off.
  if (name.empty() || X509_VERIFY_PARAM_set1_host(verification, name.data(), name.size()) != 1) {
    ThrowInvalidSetting(__FILE__, __LINE__, "X509_VERIFY_PARAM_set1_host");
  }
  // Sent only for host names, so the server can pick the certificate for that name.
  if (SSL_set_tlsext_host_name(tlsConnection, name.c_str()) != 1) {
    ThrowInvalidSetting(__FILE__, __LINE__, "SSL_set_tlsext_host_name");
  }
}

// The TLS connection is set up on the first step only. Clearing the error queue lets SSL_get_error
// judge this call alone; a need to read or write is stored as kind in waitReadable or
// waitWritable, which steers the next interest and makes the handlers repeat this step.
void FWConnectSocket::HandshakeStep(int kind) {
  if (tlsConnection == nullptr) SetUpTls();
  waitReadable = kWaitNone;
  waitWritable = kWaitNone;
  ERR_clear_error();
  const int result = WithoutSigpipe([this, kind] {
    return kind == kWaitAccept ? SSL_accept(tlsConnection) : SSL_connect(tlsConnection);
  });
  if (result == 1) return;
  const int kindOfError = SSL_get_error(tlsConnection, result);
  if (kindOfError == SSL_ERROR_WANT_READ) {
    waitReadable = kind;
  } else if (kindOfError == SSL_ERROR_WANT_WRITE) {
    waitWritable = kind;
  } else {
    ThrowHandshakeError(kind, result, kindOfError);
  }
}

// Tried in order: a system error with a nonzero result gives errno's text; a system error with
// result 0, or the library's unexpected end-of-file reason, reads as the peer closing; a failed
// certificate check on the connecting side names that check; anything else gives the TLS queue's
// text, plus the peer's address when accepting.
void FWConnectSocket::ThrowHandshakeError(int kind, int result, int kindOfError) {
  const char* operation = kind == kWaitAccept ? "SSL_accept" : "SSL_connect";
  const bool endOfData = ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
  if (kindOfError == SSL_ERROR_SYSCALL && result != 0 && !endOfData) {
    FW_THROW_SOCKET_ERROR(operation);
  }
  if (kindOfError == SSL_ERROR_SYSCALL || endOfData) {
    ERR_clear_error();
    FW_THROW(FWESocketError, operation, "connection closed by peer");
  }
  const long verification = SSL_get_verify_result(tlsConnection);
  if (kind == kWaitConnect && verification != X509_V_OK) {
    ERR_clear_error();
    FW_THROW(FWESocketError, operation,
             std::string("certificate verify failed: ") +
                 X509_verify_cert_error_string(verification));
  }
  std::string text = TlsErrorText();
  if (kind == kWaitAccept) text += ", accepting connection from " + PeerAddress().NumericHost();
  FW_THROW(FWESocketError, operation, text);
}

void FWConnectSocket::ShutdownStep() {
  waitReadable = kWaitNone;
  waitWritable = kWaitNone;
  ERR_clear_error();
  // The first SSL_shutdown sends this side's close notification and answers 0; the second waits
  // for the peer's. Result 1 means both are done: TLS is freed and the connection carries plain
  // data again.
  const int result = WithoutSigpipe([this] {
    const int first = SSL_shutdown(tlsConnection);
    return first == 0 ? SSL_shutdown(tlsConnection) : first;  // wait for the peer's notification
  });
  if (result == 1) {
    FreeTls();
    tls = false;
    return;
  }
  // A need to read or write is stored as kWaitShutdown, so the handlers call ShutdownStep again
  // once the handle is ready.
  switch (SSL_get_error(tlsConnection, result)) {
    case SSL_ERROR_WANT_READ:
      waitReadable = kWaitShutdown;
      return;
    case SSL_ERROR_WANT_WRITE:
      waitWritable = kWaitShutdown;
      return;
    // A system error with result 0 and a close notification both mean the peer has gone, recorded
    // as PeerClosed.
    case SSL_ERROR_SYSCALL:
      if (result != 0) FW_THROW_SOCKET_ERROR("SSL_shutdown");
      [[fallthrough]];
    case SSL_ERROR_ZERO_RETURN:
      ERR_clear_error();
      SetState(FWSocketState::PeerClosed);
      if (throwOnPeerClose) FW_THROW(FWESocketError, "SSL_shutdown", "connection closed by peer");
      return;
    default:
      FW_THROW_TLS_ERROR("SSL_shutdown");
  }
}

size_t FWConnectSocket::Receive(char* data, bool& closed) {
  if (tlsConnection == nullptr) return FWSocketBase::Receive(data, closed);
  closed = false;
  waitReadable = kWaitNone;
  waitWritable = kWaitNone;
  ERR_clear_error();
  // Reading may write too (handshake messages, key updates).
  const int count = WithoutSigpipe(
      [&] { return SSL_read(tlsConnection, data, static_cast<int>(ReceiveChunk())); });
  if (count > 0) return static_cast<size_t>(count);
  // WANT_READ stores no wait and leaves the retry to ordinary read interest; WANT_WRITE stores
  // kWaitRead in waitWritable, so interest turns to writing and HandleReadable retries the read
  // once the handle is writable. An end of data without a close notification, and a close
  // notification, both count as closed.
  switch (SSL_get_error(tlsConnection, count)) {
    case SSL_ERROR_WANT_READ:
      return 0;
    case SSL_ERROR_WANT_WRITE:
      waitWritable = kWaitRead;
      return 0;
    case SSL_ERROR_SYSCALL:
      if (count != 0) FW_THROW_SOCKET_ERROR("SSL_read");
      closed = true;
      return 0;
    case SSL_ERROR_ZERO_RETURN:
      closed = true;
      return 0;
    default:
      FW_THROW_TLS_ERROR("SSL_read");
  }
}

// With ENABLE_PARTIAL_WRITE the answer may be part of length, and the caller advances position;
// MOVING_WRITE_BUFFER lets a retry pass the output string after it was appended to and moved.
size_t FWConnectSocket::Send(const std::string& buffer, size_t position, bool& closed) {
  if (tlsConnection == nullptr) return FWSocketBase::Send(buffer, position, closed);
  closed = false;
  waitReadable = kWaitNone;
  waitWritable = kWaitNone;
  if (position >= buffer.size()) return 0;
  const size_t length = std::min(buffer.size() - position, SendChunk());
  ERR_clear_error();
  const int count = WithoutSigpipe(
      [&] { return SSL_write(tlsConnection, buffer.data() + position, static_cast<int>(length)); });
  if (count > 0) return static_cast<size_t>(count);
  // WANT_READ stores kWaitWrite in waitReadable, so interest turns to reading and HandleWritable
  // retries the write once the handle is readable; WANT_WRITE stores nothing and leaves the retry
  // to ordinary write interest.
  switch (SSL_get_error(tlsConnection, count)) {
    case SSL_ERROR_WANT_READ:
      waitReadable = kWaitWrite;
      return 0;
    case SSL_ERROR_WANT_WRITE:
      return 0;
    case SSL_ERROR_SYSCALL:
      if (count != 0) FW_THROW_SOCKET_ERROR("SSL_write");
      closed = true;
      return 0;
    default:
      FW_THROW_TLS_ERROR("SSL_write");
  }
}

// Precedence: a connect under way asks for write and error, where Select reports its outcome; a
// TLS step that must write asks for write instead of read; otherwise read is asked when a TLS step
// waits to read or the socket wants data.
void FWConnectSocket::AddReadInterest(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error) {
  if (handle < 0) return;
  if (state == FWSocketState::Connecting) {
    write.insert(handle);
    error.insert(handle);
  } else if (waitWritable != kWaitNone) {
    write.insert(handle);
  } else if (waitReadable != kWaitNone || WantsRead()) {
    read.insert(handle);
  }
}

// Mirrors AddReadInterest: a TLS step that must read turns write interest into read interest.
void FWConnectSocket::AddWriteInterest(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error) {
  if (handle < 0) return;
  if (state == FWSocketState::Connecting) {
    write.insert(handle);
    error.insert(handle);
  } else if (waitReadable != kWaitNone) {
    read.insert(handle);
  } else if (waitWritable != kWaitNone || WantsWrite()) {
    write.insert(handle);
  }
}

// A TLS step waiting to write acts only on write readiness and runs the step that waited. A write
// waiting on readability (kWaitWrite) is left to HandleWritable; otherwise read readiness
// continues a read, handshake or shutdown. Example: SSL_write answered WANT_READ, so the handle
// was put in read; this method skips it and HandleWritable retries SendFrom.
void FWConnectSocket::HandleReadable(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                                     std::string& buffer) {
  if (handle < 0) return;
  if (state == FWSocketState::Connecting) {
    CompleteConnect(write, error);
    return;
  }
  if (tlsConnection == nullptr) {
    FWSocketBase::HandleReadable(read, write, error, buffer);
    return;
  }
  if (waitWritable != kWaitNone) {
    if (!write.erase(handle)) return;
    switch (waitWritable) {
      case kWaitAccept:
      case kWaitConnect: HandshakeStep(waitWritable); break;
      case kWaitRead: ReceiveInto(buffer); break;
      case kWaitShutdown: ShutdownStep(); break;
    }
    return;
  }
  if (waitReadable == kWaitWrite || !read.erase(handle)) return;
  switch (waitReadable) {
    case kWaitNone: ReceiveInto(buffer); break;
    case kWaitAccept:
    case kWaitConnect: HandshakeStep(waitReadable); break;
    case kWaitShutdown: ShutdownStep(); break;
  }
}

// Mirrors HandleReadable with the directions swapped: a read waiting on writability (kWaitRead) is
// left to HandleReadable.
void FWConnectSocket::HandleWritable(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                                     const std::string& buffer, size_t& position) {
  if (handle < 0) return;
  if (state == FWSocketState::Connecting) {
    CompleteConnect(write, error);
    return;
  }
  if (tlsConnection == nullptr) {
    FWSocketBase::HandleWritable(read, write, error, buffer, position);
    return;
  }
  if (waitReadable != kWaitNone) {
    if (!read.erase(handle)) return;
    switch (waitReadable) {
      case kWaitAccept:
      case kWaitConnect: HandshakeStep(waitReadable); break;
      case kWaitWrite: SendFrom(buffer, position); break;
      case kWaitShutdown: ShutdownStep(); break;
    }
    return;
  }
  if (waitWritable == kWaitRead || !write.erase(handle)) return;
  switch (waitWritable) {
    case kWaitNone: SendFrom(buffer, position); break;
    case kWaitAccept:
    case kWaitConnect: HandshakeStep(waitWritable); break;
    case kWaitShutdown: ShutdownStep(); break;
  }
}

// ---------------------------------------------------------------------------
// FWRateLimiter

bool FWRateLimiter::Allows(int64_t now) {
  // A rate of 0 turns limiting off. Debt falls by rate for each elapsed millisecond but not below
  // one second's worth: with rate 5 and 10 s idle it stops at -5000, so a long pause allows only a
  // bounded burst. Each call moves lastCheck to now.
  if (rate == 0) return true;
  debt -= rate * (now - lastCheck);
  lastCheck = now;
  debt = std::max(debt, -1000 * rate);
  return debt <= 0;
}

// ---------------------------------------------------------------------------
// FWBufferedSocket

void FWBufferedSocket::Close() {
  input.clear();
  output.clear();
  outputSent = 0;
  FWConnectSocket::Close();
}

// Only a real change publishes, and the new state is stored first so subscribers read it; a second
// PeerClosed publishes nothing.
void FWBufferedSocket::SetState(FWSocketState newState) {
  if (newState == state) return;
  state = newState;
  if (newState == FWSocketState::Closed) OnClosed();
  if (newState == FWSocketState::PeerClosed) OnPeerClosed();
  if (newState == FWSocketState::Connected) OnConnected();
}

bool FWBufferedSocket::WantsRead() {
  // Reads pause while a TLS switch is pending, so no bytes are taken in under a layer about to
  // change. With a fixed chunk, reading goes on while input is below inputLimit plus one chunk, so
  // input stays below inputLimit plus two chunks. When the other conditions hold, asking also
  // moves the limiter's lastCheck.
  return (state == FWSocketState::Connected || state == FWSocketState::Connecting) &&
         tlsWanted == tls && input.size() < inputLimit + ReceiveChunk() &&
         receiveLimiter.Allows(MillisecondsNow());
}

bool FWBufferedSocket::WantsWrite() {
  // Wants to write only while output holds unsent bytes and the limiter allows it.
  return (state == FWSocketState::Connected || state == FWSocketState::Connecting) &&
         outputSent < output.size() && sendLimiter.Allows(MillisecondsNow());
}

void FWBufferedSocket::SetTls(bool on) {
  // The switch waits until all queued output has gone, so bytes queued before it are sent under
  // the old layer.
  tlsWanted = on;
  ApplyTlsWish();
}

void FWBufferedSocket::ApplyTlsWish() {
  // Called after every receive and send, so a switch waiting for output to drain happens in the
  // Poll round where it drains.
  if (tlsWanted != tls && outputSent >= output.size()) FWConnectSocket::SetTls(tlsWanted);
}

size_t FWBufferedSocket::ReceiveInto(std::string& buffer) {
  const size_t count = FWConnectSocket::ReceiveInto(buffer);
  // Charged even for 0 bytes; kReceived is published only when data arrived.
  receiveLimiter.Charge(count);
  if (count > 0) OnReceived(count);
  ApplyTlsWish();
  return count;
}

size_t FWBufferedSocket::SendFrom(const std::string& buffer, size_t& position) {
  const size_t count = FWConnectSocket::SendFrom(buffer, position);
  sendLimiter.Charge(count);
  if (count > 0) {
    // Cut the sent part once it is more than half, so queuing stays linear.
    if (output.size() < 2 * outputSent) {
      // Output of 100 bytes with 60 sent: 100 < 120, so the 60 are cut and 40 stay with outputSent
      // 0; with 40 sent nothing is cut.
      output.erase(0, outputSent);
      outputSent = 0;
    }
    OnSent(count);
  }
  ApplyTlsWish();
  return count;
}

void FWBufferedSocket::Consume(size_t count) {
  // Asking for more than input holds throws and leaves input unchanged.
  if (input.size() < count) FW_THROW(FWESizeExceeded, "recv buffer size");
  input.erase(0, count);
}

void FWBufferedSocket::ClearInput() { input.clear(); }

size_t FWBufferedSocket::InputSize() const { return input.size(); }

void FWBufferedSocket::OnConnected() { Publish(FWNotification(kConnected)); }

void FWBufferedSocket::OnClosed() { Publish(FWNotification(kClosed)); }

void FWBufferedSocket::OnPeerClosed() { Publish(FWNotification(kPeerClosed)); }

void FWBufferedSocket::OnReceived(size_t) { Publish(FWNotification(kReceived)); }

void FWBufferedSocket::OnSent(size_t) { Publish(FWNotification(kSent)); }

std::string FWBufferedSocket::PeekInput() const { return input; }

std::string FWBufferedSocket::TakeInput() {
  std::string taken;
  // Swapping hands the data over without copying and leaves input empty.
  taken.swap(input);
  return taken;
}

void FWBufferedSocket::QueueOutput(std::string_view data) { output.append(data); }

// One round: interest for both directions, one Select, then the read side and the write side. When
// the read side completes a connect, the write side then finds state Connected and the handle gone
// from write. A timeout of 0 never throws; with throwOnTimeout, any other timeout that ends with
// nothing ready throws.
bool FWBufferedSocket::Poll(int timeout) {
  FWHandleSet read, write, error;
  AddReadInterest(read, write, error);
  AddWriteInterest(read, write, error);
  const int count = FWSocketSystem::Instance().Select(read, write, error, timeout);
  if (throwOnTimeout && count == 0 && timeout != 0) {
    FW_THROW(FWESocketError, "select", "timed out waiting for peer");
  }
  HandleReadable(read, write, error, input);
  HandleWritable(read, write, error, output, outputSent);
  return count > 0;
}
