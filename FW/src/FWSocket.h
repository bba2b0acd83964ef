#pragma once
// The socket layer: TCP connections (and datagram sockets) driven by a select
// loop, with optional TLS, buffered input and output, rate limits and event
// notifications.
//
//   FWSocketSystem    the process-wide part: start-up, the TLS context, Select
//                     and the system's proxy setting
//   FWSocketAddress   a resolved socket address with its error record
//   FWSocketBase      a system socket: create, bind, primitive receive and send
//   FWConnectSocket   adds connecting (blocking or not) and TLS
//   FWBufferedSocket  adds input and output buffers, limits, Poll and events
//
// Every failing system or TLS call throws FWESocketError "(operation) text";
// system errors are reported by their Winsock codes and fixed texts on every
// platform (SocketErrorText).
//
// TLS in the client role verifies the server: its certificate chain against
// the system's trust store (OpenSSL honours SSL_CERT_FILE and SSL_CERT_DIR),
// and the certificate's subject alternative names (never its common name)
// against tlsHost, which is also sent as the server name (SNI). TLS 1.2 or
// later with OpenSSL's default ciphers.
//
// Writes never raise SIGPIPE, and the process's SIGPIPE disposition is left
// alone: a write to a connection the peer has closed fails with a socket error.
//
// Thread rules: each socket object belongs to one thread. FWSocketSystem is
// created on the first Instance call and may then be used from any thread.
// Waits (Select, Poll, Resolve) on the thread of an FWThread body end within
// about 100 ms once Kill asks that thread to stop: Select and Poll throw
// "(select) operation cancelled", Resolve fails with that error.

#include <openssl/types.h>

struct addrinfo;

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "FWFile.h"
#include "FWNotification.h"
#include "FWPublishSubscribe.h"

enum class FWSocketState : int {
  Closed = 0,      // no system socket
  Created = 1,     // stream socket created, not connected
  Connecting = 2,  // non-blocking connect in progress
  Connected = 3,   // data may flow
  PeerClosed = 4,  // the peer closed the connection (end of data)
  Datagram = 6,    // datagram socket
};

// System socket handles for Select, in ascending order.
using FWHandleSet = std::set<int>;

// A name resolver with the form and the result lists of getaddrinfo.
using FWResolver = int (*)(const char* host, const char* service, const addrinfo* hints,
                           addrinfo** results);

class FWSocketSystem {
 public:
  // The single object, created on first use and destroyed at exit.
  static FWSocketSystem& Instance();

  ~FWSocketSystem();
  FWSocketSystem(const FWSocketSystem&) = delete;
  FWSocketSystem& operator=(const FWSocketSystem&) = delete;

  // The proxy of the user's settings as host[:port], or empty: the variable
  // http_proxy, else HTTP_PROXY, read as a URL.
  std::string SystemProxy() const;

  // Waits up to timeout milliseconds until a handle of read is readable, one
  // of write writable or one of error has failed (a failed connect). Removes
  // every handle that is not ready and answers how many are left; with three
  // empty sets it sleeps for the timeout and answers 0. Throws "(select)
  // operation cancelled" when the calling FWThread is asked to stop.
  int Select(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error, int timeout);

  // Null when the TLS context could not be created (logged at start-up).
  SSL_CTX* TlsContext() const { return tlsContext; }

 private:
  FWSocketSystem();

  SSL_CTX* tlsContext = nullptr;  // owned
};

// A socket address (IPv4 or IPv6) as the system stores it, with the error of
// the resolution that filled it. A plain value.
class FWSocketAddress {
 public:
  static constexpr size_t kSize = 128;
  // The default deadline of Resolve in milliseconds.
  static constexpr int kResolveTimeout = 30000;

  FWSocketAddress() = default;
  // Resolve(host, "", 0, 0).
  explicit FWSocketAddress(const std::string& host);

  // Fills the record from the first answer of the system's resolver; protocol
  // and family 0 mean any. An empty host means the local wildcard address (IPv4
  // when the family is 0). On failure the error record holds FWESocketError
  // "(getaddrinfo host:service) text"; without an answer after timeout
  // milliseconds the text is "Connection timed out", and a stop request of
  // the calling FWThread gives "(select) operation cancelled". A resolution
  // given up on goes on in the background and cleans up after itself.
  // Answers IsValid().
  bool Resolve(const std::string& host, const std::string& service, int protocol, int family,
               int timeout = kResolveTimeout);
  // Makes every later Resolve use resolver (getaddrinfo at first; results are
  // freed with freeaddrinfo); answers the one it replaces. A seam for tests.
  static FWResolver SetResolver(FWResolver resolver);

  bool IsValid() const { return valid; }
  const FWNotification& GetError() const { return error; }
  // The address family, the buffer's first 16-bit field.
  int Family() const;
  // The numeric host ("127.0.0.1", "::1"), or empty when not valid.
  std::string NumericHost() const;
  // True for 0.0.0.0 and ::.
  bool IsUnspecified() const;

  // The system's form: a pointer to the buffer and the length of the family's
  // address structure.
  const void* Data() const { return address.data(); }
  size_t Length() const;
  // Copies a system address of length bytes (at most kSize) and marks the
  // record valid.
  void Assign(const void* data, size_t length);

 private:
  alignas(8) std::array<unsigned char, kSize> address{};
  FWNotification error;
  bool valid = false;
};

// A system socket without TLS. Receives and sends work in chunks of at most
// receiveChunk and sendChunk bytes (both at most kBufferSize).
class FWSocketBase {
 public:
  static constexpr int kBufferSize = 32000;

  FWSocketBase();
  // Closes the system socket.
  virtual ~FWSocketBase();
  FWSocketBase(const FWSocketBase&) = delete;
  FWSocketBase& operator=(const FWSocketBase&) = delete;

  // Closes the system socket; the state becomes Closed.
  virtual void Close();
  // Receives one chunk and appends it to buffer; answers the bytes appended.
  // A closed connection sets PeerClosed and, with throwOnPeerClose, throws
  // "(read) connection closed by peer".
  virtual size_t ReceiveInto(std::string& buffer);
  // Acts on a Select result for reading: receives into buffer when readable.
  virtual void HandleReadable(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                              std::string& buffer);
  virtual void AddReadInterest(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error);
  // Sends one chunk of buffer from position and advances position; answers
  // the bytes sent.
  virtual size_t SendFrom(const std::string& buffer, size_t& position);
  virtual void HandleWritable(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                              const std::string& buffer, size_t& position);
  virtual void AddWriteInterest(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error);
  virtual void SetState(FWSocketState newState);
  // Primitive receive of up to receiveChunk bytes into data (kBufferSize
  // bytes long). "Try again" errors give 0; closed is set when a connected
  // socket reads the end of the connection.
  virtual size_t Receive(char* data, bool& closed);
  // Primitive send of up to sendChunk bytes of buffer from position.
  virtual size_t Send(const std::string& buffer, size_t position, bool& closed);

  // A socket for the protocol (1 ICMP: raw, 6 TCP: stream, else datagram) and
  // the address family. Throws FWEOperationNotAvailable "create" when the
  // object already has a system socket.
  void Create(int protocol, int family, bool blocking);
  void SetBlocking(bool on);
  // Binds to a local address (with an immediate reset on close).
  void Bind(const FWSocketAddress& address);
  FWSocketAddress PeerAddress() const;

  FWSocketState GetState() const { return state; }
  int GetHandle() const { return handle; }
  bool IsBlocking() const { return blocking; }

  // The text of the last socket error of this thread (errno here).
  static std::string SocketErrorText();
  // The fixed text of a Winsock error code; "No error" for unknown codes.
  static std::string SocketErrorText(int code);
  // The Winsock code of a system error number; 0 when there is none.
  static int SocketErrorCode(int systemError);
  // The TLS library's text for its earliest queued error (at most 512 bytes);
  // empties the queue.
  static std::string TlsErrorText();

  int receiveChunk = kBufferSize;
  int sendChunk = kBufferSize;
  bool throwOnPeerClose = true;
  // Poll throws "(select) timed out waiting for peer" when nothing happened.
  bool throwOnTimeout = true;
  std::unique_ptr<FWStream> receiveLog;  // owned; every received chunk is written to it
  std::unique_ptr<FWStream> sendLog;     // owned; every sent chunk is written to it
  FWSocketAddress datagramSource;        // sender of the last datagram received
  FWSocketAddress datagramTarget;        // destination of the datagrams sent

 protected:
  // Closes the system socket; the state is left to the caller.
  void CloseHandle();
  size_t ReceiveChunk() const;
  size_t SendChunk() const;

  bool blocking = false;
  int handle = -1;
  FWSocketState state = FWSocketState::Closed;

 private:
  std::unique_ptr<char[]> receiveBuffer;  // kBufferSize bytes
};

// A stream socket that connects, blocking or not, and runs TLS in the client
// role (or the server role with tlsServer) once connected.
class FWConnectSocket : public FWSocketBase {
 public:
  // The TLS operation that waits for the socket to become readable or
  // writable (waitReadable, waitWritable).
  enum TlsWait { kWaitNone = 0, kWaitAccept = 1, kWaitConnect = 2, kWaitRead = 3, kWaitWrite = 4,
                 kWaitShutdown = 5 };

  FWConnectSocket() = default;
  ~FWConnectSocket() override;

  void Close() override;
  void HandleReadable(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                      std::string& buffer) override;
  void AddReadInterest(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error) override;
  void HandleWritable(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error,
                      const std::string& buffer, size_t& position) override;
  void AddWriteInterest(FWHandleSet& read, FWHandleSet& write, FWHandleSet& error) override;
  size_t Receive(char* data, bool& closed) override;
  size_t Send(const std::string& buffer, size_t position, bool& closed) override;

  virtual bool WantsRead();
  virtual bool WantsWrite();
  // Before the connection exists only records the wish; on a connected
  // socket starts the handshake (on) or the TLS shutdown (off).
  virtual void SetTls(bool on);

  // A blocking socket is Connected (after the TLS handshake when TLS is
  // wanted) when this returns; a non-blocking one is Connecting.
  void Connect(const FWSocketAddress& address);

  bool IsTls() const { return tls; }
  int GetWaitReadable() const { return waitReadable; }
  int GetWaitWritable() const { return waitWritable; }

  bool tlsServer = false;
  // The name the server's certificate must carry, also sent as the server
  // name; empty means the peer's numeric address.
  std::string tlsHost;

 protected:
  void CompleteConnect(FWHandleSet& write, FWHandleSet& error);
  // One step of the handshake: kWaitAccept or kWaitConnect.
  void HandshakeStep(int kind);
  void ShutdownStep();
  void StartHandshake();
  void SetUpTls();
  void FreeTls();
  // Raises the failure of a handshake step.
  [[noreturn]] void ThrowHandshakeError(int kind, int result, int kindOfError);

  bool tls = false;
  SSL* tlsConnection = nullptr;  // owned, with its I/O object; null without TLS
  int waitReadable = kWaitNone;
  int waitWritable = kWaitNone;
};

// Allows transfers at rate bytes per second on average, with at most one
// second of credit. Times are milliseconds since 1970.
struct FWRateLimiter {
  int64_t rate = 0;       // 0: unlimited
  int64_t lastCheck = 0;
  int64_t debt = 0;       // bytes times 1000 not yet paid for

  bool Allows(int64_t now);
  void Charge(size_t bytes) { debt += static_cast<int64_t>(bytes) * 1000; }
};

// A connection with an input buffer (reading pauses while it holds
// inputLimit + receiveChunk bytes) and an output queue, driven by Poll.
// Publishes events with the codes below.
class FWBufferedSocket : public FWConnectSocket, public FWPublisher {
 public:
  enum Event { kReceived = 0, kSent = 1, kConnected = 2, kPeerClosed = 3, kClosed = 4 };

  FWBufferedSocket() = default;
  ~FWBufferedSocket() override = default;

  // Also empties input and output.
  void Close() override;
  size_t ReceiveInto(std::string& buffer) override;
  size_t SendFrom(const std::string& buffer, size_t& position) override;
  // Publishes kConnected, kPeerClosed or kClosed on a change.
  void SetState(FWSocketState newState) override;
  bool WantsRead() override;
  bool WantsWrite() override;
  // Takes effect once all queued output has been sent.
  void SetTls(bool on) override;

  // Removes the first count bytes of input; FWESizeExceeded "recv buffer
  // size" when it holds fewer.
  virtual void Consume(size_t count);
  virtual void ClearInput();
  virtual size_t InputSize() const;
  virtual void OnConnected();
  virtual void OnClosed();
  virtual void OnPeerClosed();
  virtual void OnReceived(size_t count);
  virtual void OnSent(size_t count);
  virtual std::string PeekInput() const;
  virtual std::string TakeInput();
  virtual void QueueOutput(std::string_view data);

  // One pass of the select loop, waiting up to timeout milliseconds; answers
  // whether anything happened.
  bool Poll(int timeout);

  void SetReceiveRate(int64_t bytesPerSecond) { receiveLimiter.rate = bytesPerSecond; }
  void SetSendRate(int64_t bytesPerSecond) { sendLimiter.rate = bytesPerSecond; }
  // Bytes queued and not yet sent.
  size_t PendingOutput() const { return output.size() - outputSent; }

  size_t inputLimit = 128000;

 protected:
  // Switches TLS as wanted once all output has been sent.
  void ApplyTlsWish();

  FWRateLimiter receiveLimiter;
  std::string input;
  bool tlsWanted = false;
  FWRateLimiter sendLimiter;
  std::string output;
  size_t outputSent = 0;
};
