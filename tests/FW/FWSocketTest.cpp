#include "FWSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FWException.h"
#include "FWThread.h"
#include "net/NetTestServer.h"

namespace {

const auto* const netEnvironment = ::testing::AddGlobalTestEnvironment(new nettest::Environment);

constexpr int kTcp = 6;
constexpr int kUdp = 17;

// The message of the FWException that action throws, or "(nothing thrown)".
template <typename Action>
std::string ThrownMessage(Action action) {
  try {
    action();
  } catch (const FWException& e) {
    return e.GetMessage();
  }
  return "(nothing thrown)";
}

// A listening TCP socket on 127.0.0.1 that the test drives by hand.
class Listener {
 public:
  Listener() {
    handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(handle, 8);
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() {
    if (peer >= 0) close(peer);
    close(handle);
  }

  FWSocketAddress Address() const {
    FWSocketAddress address;
    address.Resolve("127.0.0.1", std::to_string(port), kTcp, 0);
    return address;
  }
  void Accept() { peer = accept(handle, nullptr, nullptr); }
  void Send(const std::string& data) { ASSERT_EQ(write(peer, data.data(), data.size()), static_cast<ssize_t>(data.size())); }
  std::string Receive(size_t count) {
    std::string data(count, '\0');
    size_t received = 0;
    while (received < count) {
      const ssize_t n = read(peer, data.data() + received, count - received);
      if (n <= 0) break;
      received += static_cast<size_t>(n);
    }
    data.resize(received);
    return data;
  }
  // Ends the data towards the socket but goes on receiving.
  void EndOfData() { shutdown(peer, SHUT_WR); }
  void ClosePeer() {
    close(peer);
    peer = -1;
  }
  // Closes the connection with a reset instead of the orderly end.
  void ResetPeer() {
    const linger immediate{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    ClosePeer();
  }

  int port = 0;

 private:
  int handle = -1;
  int peer = -1;
};

// Records the codes a publisher sends.
class EventRecorder : public FWSubscriber {
 public:
  void Notify(const FWNotification& notification, FWPublisher*) override {
    codes.push_back(notification.GetCode());
  }
  std::vector<int> codes;
};

// Waits until the reset of the connection has arrived at handle, then takes
// the pending error (ECONNRESET) off, so that the next write fails with EPIPE:
// the error that comes with SIGPIPE.
void TakeReset(int handle) {
  pollfd entry{handle, 0, 0};  // failures and hang-ups are always reported
  ASSERT_EQ(poll(&entry, 1, 5000), 1);
  int pending = 0;
  socklen_t length = sizeof pending;
  ASSERT_EQ(getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length), 0);
  ASSERT_EQ(pending, ECONNRESET);
}

// Stands in for a name server that does not answer: while an object lives,
// the resolutions it holds wait; when it goes they fail and it waits for them.
class HeldResolver {
 public:
  HeldResolver() : previous(FWSocketAddress::SetResolver(&Resolve)) {
    std::lock_guard<std::mutex> guard(lock);
    released = false;
  }
  ~HeldResolver() {
    FWSocketAddress::SetResolver(previous);
    std::unique_lock<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
    changed.wait(guard, [] { return running == 0; });
  }
  HeldResolver(const HeldResolver&) = delete;
  HeldResolver& operator=(const HeldResolver&) = delete;

 private:
  static int Resolve(const char*, const char*, const addrinfo*, addrinfo**) {
    std::unique_lock<std::mutex> guard(lock);
    ++running;
    changed.wait(guard, [] { return released; });
    --running;
    changed.notify_all();
    return EAI_AGAIN;
  }

  static inline std::mutex lock;
  static inline std::condition_variable changed;
  static inline bool released = false;
  static inline int running = 0;
  FWResolver previous;
};

// A thread whose body runs one wait and keeps the message of what it threw.
class WaitingThread : public FWThread {
 public:
  explicit WaitingThread(std::function<void()> wait) : wait(std::move(wait)) {}
  ~WaitingThread() override { Stop(); }

  std::atomic<bool> started{false};
  std::string message;  // to be read once the body has ended

 protected:
  int32_t Execute() override {
    started = true;
    message = ThrownMessage(wait);
    return 0;
  }

 private:
  std::function<void()> wait;
};

// A buffered socket connected (blocking) to a listener, with its events recorded.
class FWBufferedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Subscribe(&socket, &events);
    socket.Create(kTcp, AF_INET, true);
    socket.Connect(listener.Address());
    listener.Accept();
  }

  // Polls until the condition holds (each poll waits at most two seconds).
  template <typename Condition>
  void PollUntil(Condition condition) {
    for (int i = 0; i < 100 && !condition(); ++i) socket.Poll(2000);
    ASSERT_TRUE(condition());
  }

  Listener listener;
  FWBufferedSocket socket;
  EventRecorder events;
};

TEST(FWSocketBase, SocketErrorTextMapsSystemErrorsToWinsockTexts) {
  struct Case {
    const char* name;
    int systemError;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"refused", ECONNREFUSED, 10061, "Connection refused"},
      {"timed out", ETIMEDOUT, 10060, "Connection timed out"},
      {"would block", EWOULDBLOCK, 10035, "Operation would block"},
      {"in progress", EINPROGRESS, 10036, "Operation in progress"},
      {"interrupted", EINTR, 10004, "Interrupted system call"},
      {"reset", ECONNRESET, 10054, "Connection reset by peer"},
      {"address in use", EADDRINUSE, 10048, "Address already in use"},
      {"not connected", ENOTCONN, 10057, "Socket not connected"},
      {"bad descriptor", EBADF, 10009, "WSAEBADF"},
      {"broken pipe", EPIPE, 10058, "Cannot send after socket shutdown"},
      {"unreachable", ENETUNREACH, 10051, "Network is unreachable"},
      {"no error", 0, 0, "No error"},
      {"not a socket error", ENOENT, 0, "No error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FWSocketBase::SocketErrorCode(c.systemError), c.code);
    errno = c.systemError;
    EXPECT_EQ(FWSocketBase::SocketErrorText(), c.text);
  }
  EXPECT_EQ(FWSocketBase::SocketErrorText(11001), "Authoritative answer: Host not found");
  EXPECT_EQ(FWSocketBase::SocketErrorText(10109), "Authoritative answer: Service not found");
  EXPECT_EQ(FWSocketBase::SocketErrorText(12345), "No error");
}

TEST(FWSocketAddress, ResolvesNumericHosts) {
  struct Case {
    const char* host;
    const char* service;
    const char* numericHost;
    bool unspecified;
  };
  const Case cases[] = {
      {"127.0.0.1", "80", "127.0.0.1", false},
      {"::1", "80", "::1", false},
      {"0.0.0.0", "", "0.0.0.0", true},
      {"::", "", "::", true},
      {"", "80", "0.0.0.0", true},  // empty host: the IPv4 wildcard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + c.service);
    FWSocketAddress address;
    ASSERT_TRUE(address.Resolve(c.host, c.service, kTcp, 0)) << address.GetError().GetMessage();
    EXPECT_EQ(address.NumericHost(), c.numericHost);
    EXPECT_EQ(address.IsUnspecified(), c.unspecified);
  }
  EXPECT_EQ(FWSocketAddress("::1").Family(), AF_INET6);
  EXPECT_EQ(FWSocketAddress().NumericHost(), "");
}

// None of these cases asks a name server: the hosts are numeric or missing.
TEST(FWSocketAddress, ResolverFailureKeepsTheErrorAndLeavesTheAddressInvalid) {
  struct Case {
    const char* host;
    const char* service;
    int family;
    const char* message;
  };
  const Case cases[] = {
      {"", "", 0, "(getaddrinfo :) Authoritative answer: Host not found"},
      {"127.0.0.1", "80", AF_INET6,
       "(getaddrinfo 127.0.0.1:80) Valid name, no data record of requested type"},
      {"127.0.0.1", "no-such-service", 0,
       "(getaddrinfo 127.0.0.1:no-such-service) Authoritative answer: Service not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FWSocketAddress address;
    EXPECT_FALSE(address.Resolve(c.host, c.service, kTcp, c.family));
    EXPECT_FALSE(address.IsValid());
    EXPECT_EQ(address.GetError().GetMessage(), c.message);
    EXPECT_EQ(address.GetError().GetCode(), kFWESocketError);
    EXPECT_EQ(ThrownMessage([&] { RaiseException("x", 1, address.GetError()); }), c.message);
  }
}

TEST(FWSocketSystem, SystemProxyComesFromTheProxyVariables) {
  struct Case {
    const char* name;
    std::optional<std::string> lower;
    std::optional<std::string> upper;
    const char* proxy;
  };
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, ""},
      {"lower case", "http://proxy.invalid:8080/", std::nullopt, "proxy.invalid:8080"},
      {"upper case", std::nullopt, "proxy.invalid:3128", "proxy.invalid:3128"},
      {"lower case first", "http://a.invalid:1", "b.invalid:2", "a.invalid:1"},
      {"empty lower case", "", "b.invalid:2", "b.invalid:2"},
      {"empty", "", "", ""},
      {"IPv6", "http://[::1]:3128", std::nullopt, "[::1]:3128"},
      {"no port", "http://user:secret@proxy.invalid/", std::nullopt, "proxy.invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = [](const char* name, const std::optional<std::string>& value) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    };
    set("http_proxy", c.lower);
    set("HTTP_PROXY", c.upper);
    EXPECT_EQ(FWSocketSystem::Instance().SystemProxy(), c.proxy);
  }
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
}

TEST(FWSocketAddress, ResolutionEndsAtTheDeadline) {
  HeldResolver held;
  FWSocketAddress address;
  EXPECT_FALSE(address.Resolve("slow.invalid", "80", kTcp, 0, 100));
  EXPECT_EQ(address.GetError().GetMessage(), "(getaddrinfo slow.invalid:80) Connection timed out");
}

TEST(FWSocketSystem, StartUpLeavesTheSigpipeDispositionAlone) {
  FWSocketSystem::Instance();
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// Without the stop request each wait would last 30 seconds, and Kill would
// give up on the body after two.
TEST(FWSocketSystem, AStopRequestEndsTheWaitsOfAThread) {
  Listener listener;  // never accepts: the connection waits in its backlog
  const FWSocketAddress peer = listener.Address();
  HeldResolver held;
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"a peer that sends nothing",
       [&peer] {
         FWBufferedSocket socket;
         socket.Create(kTcp, AF_INET, true);
         socket.Connect(peer);
         socket.Poll(30000);
       }},
      {"nothing to wait for",
       [] {
         FWHandleSet read, write, error;
         FWSocketSystem::Instance().Select(read, write, error, 30000);
       }},
      {"a resolver that does not answer",
       [] {
         FWSocketAddress address;
         if (!address.Resolve("slow.invalid", "80", kTcp, 0)) {
           RaiseException("x", 1, address.GetError());
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitingThread thread(c.wait);
    thread.Run();
    while (!thread.started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the wait
    const auto start = std::chrono::steady_clock::now();
    thread.Kill();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    thread.Wait();  // the body has returned
    EXPECT_EQ(thread.message, "(select) operation cancelled");
  }
}

TEST(FWSocketSystem, SelectWithNothingToWaitForAnswersZero) {
  FWHandleSet read, write, error;
  EXPECT_EQ(FWSocketSystem::Instance().Select(read, write, error, 20), 0);
}

TEST(FWSocketSystem, SelectKeepsOnlyTheReadyHandles) {
  Listener listener;
  FWBufferedSocket socket;
  socket.Create(kTcp, AF_INET, true);
  socket.Connect(listener.Address());
  listener.Accept();
  listener.Send("x");
  // Readable (data waits) and writable (the send buffer is empty), nothing failed.
  FWHandleSet read{socket.GetHandle()}, write{socket.GetHandle()}, error{socket.GetHandle()};
  EXPECT_EQ(FWSocketSystem::Instance().Select(read, write, error, 2000), 2);
  EXPECT_EQ(read, FWHandleSet{socket.GetHandle()});
  EXPECT_EQ(write, FWHandleSet{socket.GetHandle()});
  EXPECT_TRUE(error.empty());
}

TEST(FWBufferedSocket, PollWithoutEventsTimesOut) {
  FWBufferedSocket socket;
  try {
    socket.Poll(10);
    ADD_FAILURE() << "no timeout";
  } catch (const FWESocketError& e) {
    EXPECT_EQ(e.GetMessage(), "(select) timed out waiting for peer");
    EXPECT_EQ(e.GetFile(), "src\\FWSocket.cpp");
  }
  EXPECT_FALSE(socket.Poll(0));  // a zero timeout never times out
  socket.throwOnTimeout = false;
  EXPECT_FALSE(socket.Poll(10));
}

TEST(FWSocketBase, OperationErrorsNameTheOperation) {
  Listener listener;
  FWSocketBase socket;
  socket.Create(kTcp, AF_INET, true);
  EXPECT_EQ(ThrownMessage([&] { socket.Create(kTcp, AF_INET, true); }),
            "Operation create not available");
  EXPECT_EQ(ThrownMessage([&] { socket.PeerAddress(); }), "(getpeername) Socket not connected");
  EXPECT_EQ(ThrownMessage([&] { socket.Bind(listener.Address()); }),
            "(bind) Address already in use");
  socket.Close();
  EXPECT_EQ(socket.GetState(), FWSocketState::Closed);
  EXPECT_EQ(socket.GetHandle(), -1);
}

TEST(FWConnectSocket, ConnectToAClosedPortIsRefused) {
  const int port = nettest::FreePort();
  FWSocketAddress address;
  ASSERT_TRUE(address.Resolve("127.0.0.1", std::to_string(port), kTcp, 0));

  FWConnectSocket blocking;
  blocking.Create(kTcp, AF_INET, true);
  EXPECT_EQ(ThrownMessage([&] { blocking.Connect(address); }), "(connect) Connection refused");

  // Without blocking the refusal comes with the connect completion (or at once).
  FWBufferedSocket socket;
  socket.Create(kTcp, AF_INET, false);
  const std::string message = ThrownMessage([&] {
    socket.Connect(address);
    EXPECT_EQ(socket.GetState(), FWSocketState::Connecting);
    socket.Poll(2000);
  });
  EXPECT_TRUE(message == "(connecting) Connection refused" ||
              message == "(connect) Connection refused")
      << message;
  EXPECT_EQ(socket.GetState(), FWSocketState::Created);
}

TEST_F(FWBufferedSocketTest, ExchangesDataAndPublishesEachStep) {
  EXPECT_EQ(socket.GetState(), FWSocketState::Connected);
  EXPECT_EQ(socket.PeerAddress().NumericHost(), "127.0.0.1");
  socket.QueueOutput("ping");
  PollUntil([&] { return socket.PendingOutput() == 0; });
  EXPECT_EQ(listener.Receive(4), "ping");
  listener.Send("pong");
  PollUntil([&] { return socket.InputSize() == 4; });
  EXPECT_EQ(socket.PeekInput(), "pong");
  EXPECT_EQ(socket.TakeInput(), "pong");
  EXPECT_EQ(socket.InputSize(), 0u);
  socket.Close();
  EXPECT_EQ(events.codes, (std::vector<int>{FWBufferedSocket::kConnected, FWBufferedSocket::kSent,
                                            FWBufferedSocket::kReceived, FWBufferedSocket::kClosed}));
}

TEST_F(FWBufferedSocketTest, PeerCloseWithoutThrowingMovesToPeerClosed) {
  socket.throwOnPeerClose = false;
  listener.ClosePeer();
  PollUntil([&] { return socket.GetState() == FWSocketState::PeerClosed; });
  EXPECT_EQ(socket.InputSize(), 0u);
  EXPECT_EQ(events.codes,
            (std::vector<int>{FWBufferedSocket::kConnected, FWBufferedSocket::kPeerClosed}));
}

TEST_F(FWBufferedSocketTest, PeerCloseThrowsByDefault) {
  listener.ClosePeer();
  EXPECT_EQ(ThrownMessage([&] {
              for (int i = 0; i < 100; ++i) socket.Poll(2000);
            }),
            "(read) connection closed by peer");
  EXPECT_EQ(socket.GetState(), FWSocketState::PeerClosed);
}

TEST_F(FWBufferedSocketTest, NothingToReceiveMovesNoData) {
  socket.SetBlocking(false);
  std::string buffer = "kept";
  EXPECT_EQ(socket.ReceiveInto(buffer), 0u);
  EXPECT_EQ(buffer, "kept");
  EXPECT_EQ(socket.GetState(), FWSocketState::Connected);
}

TEST_F(FWBufferedSocketTest, AFullSendBufferMovesNoData) {
  socket.SetBlocking(false);
  const std::string block(FWSocketBase::kBufferSize, 'x');
  size_t position = 0;
  size_t sent = 0;
  // The peer reads nothing, so the system's buffers fill up.
  for (int i = 0; i < 10000 && (sent = socket.SendFrom(block, position)) > 0; ++i) position = 0;
  EXPECT_EQ(sent, 0u);
  EXPECT_EQ(position, 0u);
}

TEST_F(FWBufferedSocketTest, WritingToAResetConnectionIsASocketError) {
  listener.ResetPeer();
  TakeReset(socket.GetHandle());
  size_t position = 0;
  EXPECT_EQ(ThrownMessage([&] { socket.SendFrom("x", position); }),
            "(send) Cannot send after socket shutdown");
}

TEST_F(FWBufferedSocketTest, ConsumingMoreThanTheInputThrowsAndKeepsIt) {
  listener.Send("abc");
  PollUntil([&] { return socket.InputSize() == 3; });
  EXPECT_EQ(ThrownMessage([&] { socket.Consume(4); }), "Size exceeded (recv buffer size)");
  EXPECT_EQ(socket.PeekInput(), "abc");
  socket.Consume(1);
  EXPECT_EQ(socket.PeekInput(), "bc");
}

TEST_F(FWBufferedSocketTest, ReadingPausesAtTheInputLimit) {
  socket.inputLimit = 10;
  socket.receiveChunk = 5;
  listener.Send(std::string(100, 'y'));
  PollUntil([&] { return !socket.WantsRead(); });
  EXPECT_EQ(socket.InputSize(), 15u);
  socket.Consume(1);
  EXPECT_TRUE(socket.WantsRead());
}

TEST_F(FWBufferedSocketTest, LogsEveryChunk) {
  struct MemoryStream : FWStream {
    explicit MemoryStream(std::string& text) : text(text) {}
    bool Read(std::string&, uint32_t, uint32_t) override { return false; }
    bool Seek(int32_t, bool) override { return false; }
    int32_t Tell() override { return 0; }
    bool Write(const std::string& data) override {
      text += data;
      return true;
    }
    std::string& text;
  };
  std::string received, sent;
  socket.receiveLog = std::make_unique<MemoryStream>(received);
  socket.sendLog = std::make_unique<MemoryStream>(sent);
  socket.QueueOutput("out");
  listener.Send("in");
  PollUntil([&] { return socket.PendingOutput() == 0 && socket.InputSize() == 2; });
  EXPECT_EQ(received, "in");
  EXPECT_EQ(sent, "out");
}

TEST(FWRateLimiter, AllowsAtMostTheRateWithOneSecondOfCredit) {
  FWRateLimiter unlimited;
  unlimited.Charge(1000000);
  EXPECT_TRUE(unlimited.Allows(0));

  // 1000 bytes per second: 32000 bytes take 31 seconds beyond the second of
  // credit built up while idle.
  FWRateLimiter limiter;
  limiter.rate = 1000;
  const int64_t start = 1700000000000;
  EXPECT_TRUE(limiter.Allows(start));
  limiter.Charge(32000);
  EXPECT_FALSE(limiter.Allows(start));
  EXPECT_FALSE(limiter.Allows(start + 30999));
  EXPECT_TRUE(limiter.Allows(start + 31000));

  // A long pause earns no more than one second of credit.
  EXPECT_TRUE(limiter.Allows(start + 1000000));
  limiter.Charge(2000);
  EXPECT_FALSE(limiter.Allows(start + 1000000 + 999));
  EXPECT_TRUE(limiter.Allows(start + 1000000 + 1000));
}

TEST(FWBufferedSocket, ReceiveRateStopsReading) {
  Listener listener;
  FWBufferedSocket socket;
  socket.Create(kTcp, AF_INET, true);
  socket.Connect(listener.Address());
  listener.Accept();
  socket.SetReceiveRate(1000);
  socket.receiveChunk = 2000;  // one chunk is two seconds' worth
  listener.Send(std::string(4000, 'z'));
  while (socket.InputSize() == 0) socket.Poll(2000);
  EXPECT_EQ(socket.InputSize(), 2000u);
  EXPECT_FALSE(socket.WantsRead());
}

TEST(FWSocketBase, DatagramsCarryTheirSender) {
  FWSocketAddress receiverAddress;
  ASSERT_TRUE(
      receiverAddress.Resolve("127.0.0.1", std::to_string(nettest::FreePort()), kUdp, AF_INET));
  FWSocketBase receiver;
  receiver.Create(kUdp, AF_INET, false);
  EXPECT_EQ(receiver.GetState(), FWSocketState::Datagram);
  receiver.Bind(receiverAddress);

  FWSocketBase sender;
  sender.Create(kUdp, AF_INET, false);
  sender.datagramTarget = receiverAddress;
  size_t position = 0;
  EXPECT_EQ(sender.SendFrom("datagram", position), 8u);
  EXPECT_EQ(position, 8u);

  FWHandleSet read{receiver.GetHandle()}, write, error;
  ASSERT_EQ(FWSocketSystem::Instance().Select(read, write, error, 2000), 1);
  std::string buffer;
  EXPECT_EQ(receiver.ReceiveInto(buffer), 8u);
  EXPECT_EQ(buffer, "datagram");
  EXPECT_EQ(receiver.datagramSource.NumericHost(), "127.0.0.1");
}

// ---- TLS ----

// A buffered socket that asks for TLS before connecting to a listener of the
// test server, with tlsHost set to host.
class TlsConnection {
 public:
  TlsConnection(const std::string& listener, const std::string& host) {
    FWSocketAddress address;
    address.Resolve("127.0.0.1", std::to_string(nettest::Environment::Server().Port(listener)), kTcp,
                    0);
    socket.Create(kTcp, AF_INET, false);
    socket.tlsHost = host;
    socket.SetTls(true);
    socket.Connect(address);
  }

  // Polls until the handshake has finished.
  void Handshake(int timeout) {
    while (socket.GetState() != FWSocketState::Connected ||
           socket.GetWaitReadable() != FWConnectSocket::kWaitNone ||
           socket.GetWaitWritable() != FWConnectSocket::kWaitNone) {
      socket.Poll(timeout);
    }
  }

  FWBufferedSocket socket;
};

TEST(FWConnectSocket, SetTlsBeforeConnectingOnlyRecordsTheWish) {
  TlsConnection connection("https", "localhost");
  EXPECT_TRUE(connection.socket.IsTls());
  EXPECT_EQ(connection.socket.GetState(), FWSocketState::Connecting);
  EXPECT_EQ(connection.socket.GetWaitReadable(), FWConnectSocket::kWaitNone);
  connection.Handshake(5000);
  connection.socket.QueueOutput("GET /hello HTTP/1.0\r\n\r\n");
  const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  while (connection.socket.InputSize() < answer.size()) connection.socket.Poll(5000);
  EXPECT_EQ(connection.socket.TakeInput(), answer);
}

TEST(FWConnectSocket, SwitchingTlsOffRunsTheShutdown) {
  TlsConnection connection("https", "localhost");
  FWBufferedSocket& socket = connection.socket;
  connection.Handshake(5000);
  socket.QueueOutput("GET /tlsoff HTTP/1.0\r\n\r\n");
  while (socket.InputSize() < 10) socket.Poll(5000);
  EXPECT_EQ(socket.TakeInput(), "switching\n");
  socket.SetTls(false);
  while (socket.InputSize() < 5) socket.Poll(5000);
  EXPECT_FALSE(socket.IsTls());
  EXPECT_EQ(socket.TakeInput(), "plain");
}

TEST(FWConnectSocket, TlsVerifiesTheServer) {
  struct Case {
    const char* listener;
    std::string host;
    const char* message;
  };
  const Case cases[] = {
      {"https", "localhost", "(nothing thrown)"},
      {"https", "127.0.0.1", "(nothing thrown)"},
      {"https", "", "(nothing thrown)"},  // the peer's address, 127.0.0.1
      {"https", "other.invalid", "(SSL_connect) certificate verify failed: hostname mismatch"},
      {"wronghost", "localhost", "(SSL_connect) certificate verify failed: hostname mismatch"},
      {"selfsigned", "localhost",
       "(SSL_connect) certificate verify failed: self-signed certificate"},
      {"tls11", "localhost",
       "(SSL_connect) error:0A00042E:SSL routines::tlsv1 alert protocol version"},
      // The common name does not count, only the subject alternative names.
      {"cnonly", "localhost", "(SSL_connect) certificate verify failed: hostname mismatch"},
      {"wrongip", "127.0.0.1", "(SSL_connect) certificate verify failed: IP address mismatch"},
      {"wrongip", "", "(SSL_connect) certificate verify failed: IP address mismatch"},
      // A name cut short at its NUL byte would pass.
      {"https", std::string("localhost\0.invalid", 18),
       "(X509_VERIFY_PARAM_set1_host) Invalid argument"},
      {"silent", "localhost", "(select) timed out waiting for peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listener) + " as " + c.host.c_str());
    TlsConnection connection(c.listener, c.host);
    EXPECT_EQ(ThrownMessage([&] { connection.Handshake(300); }), c.message);
  }
}

TEST(FWConnectSocket, WritingToAResetTlsConnectionIsASocketError) {
  TlsConnection connection("https", "localhost");
  FWBufferedSocket& socket = connection.socket;
  connection.Handshake(5000);
  socket.QueueOutput("GET /reset HTTP/1.0\r\n\r\n");
  // No more polls once the request is out: reading would meet the reset first.
  while (socket.PendingOutput() > 0) socket.Poll(5000);
  TakeReset(socket.GetHandle());
  size_t position = 0;
  EXPECT_EQ(ThrownMessage([&] { socket.SendFrom("x", position); }),
            "(SSL_write) Cannot send after socket shutdown");
}

TEST(FWConnectSocket, AHandshakeThatMeetsTheEndOfDataIsAPeerClose) {
  Listener listener;
  FWConnectSocket socket;
  socket.Create(kTcp, AF_INET, true);
  socket.Connect(listener.Address());
  listener.Accept();
  listener.EndOfData();
  EXPECT_EQ(ThrownMessage([&] { socket.SetTls(true); }), "(SSL_connect) connection closed by peer");
}

TEST(FWConnectSocket, TlsServerRoleReportsThePeer) {
  Listener listener;
  FWConnectSocket socket;
  socket.Create(kTcp, AF_INET, true);
  socket.tlsServer = true;
  socket.Connect(listener.Address());
  listener.Accept();
  listener.Send("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(ThrownMessage([&] { socket.SetTls(true); }),
            "(SSL_accept) error:0A00009C:SSL routines::http request, accepting connection from "
            "127.0.0.1");
}

}  // namespace
