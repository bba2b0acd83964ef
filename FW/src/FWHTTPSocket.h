#pragma once
// The HTTP client: FWHTTPMessage holds one HTTP/1.x message and parses and
// writes it; FWHTTPSocket is a buffered socket that knows where a message
// received on it ends; FWHTTPClientSocket connects to a URL's server, directly
// or through an HTTP proxy; HttpGet fetches one URL.
//
// All texts are byte strings; header names are matched without regard to
// ASCII case. Chunked transfer coding is not decoded and redirections are not
// followed.
//
// Through a proxy, an http URL is sent to the proxy with the absolute URL as
// the request target; an https URL goes through a CONNECT tunnel, and TLS
// (verifying the origin server) runs inside it.
//
// Thread rules: a message is a plain value; a socket belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FWSocket.h"

class FWHTTPMessage {
 public:
  struct LessIgnoreCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using HeaderMap = std::map<std::string, std::string, LessIgnoreCase>;
  using CookieMap = std::map<std::string, std::string>;

  static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

  // Empties everything but the cookies; no line limit.
  void Reset();

  // The header's value, or empty.
  std::string Header(const std::string& name) const;
  // Start-line element 0, 1 or 2, or empty.
  std::string StartLineElement(size_t index) const;
  // Element 1 read as a decimal number (0 when it is none).
  int StatusCode() const;
  // Element 1 is a decimal number as a whole: an optional '-' and digits that
  // fit an int ("200", "-1"; not "abc", "200x" or "").
  bool StatusIsNumber() const;
  std::string ReasonPhrase() const { return StartLineElement(2); }
  // The body decoded by encoding, or by the Content-Encoding header when
  // encoding is empty: identity, gzip and compress (zlib); any other encoding
  // gives the empty text. A compressed body is cut at kDecodedBodyLimit, so a
  // small answer cannot expand into gigabytes.
  std::string DecodedBody(const std::string& encoding = "") const;
  static constexpr size_t kDecodedBodyLimit = 16 * 1024 * 1024;
  // A response with status 204, 205 or 304, or a GET, HEAD or TRACE request.
  bool NoBodyExpected() const;
  // The body is still in a transfer coding (a Transfer-Encoding other than
  // identity), which this client does not decode.
  bool HasTransferCoding() const;

  // A text from the peer made fit for a message box: bytes outside printable
  // ASCII become '?', and the text is cut at kShownTextLimit bytes.
  static std::string Printable(std::string_view text);
  static constexpr size_t kShownTextLimit = 64;

  // Parses the logical line (or, once the headers are complete, the body)
  // that starts at start in buffer, and sets position behind it. With store,
  // headers are stored. atEnd says that no more bytes will come. Answers
  // whether it made progress.
  bool ParseStep(std::string_view buffer, size_t start, size_t& position, bool store, bool atEnd);
  // Reset, then parses the whole text; answers parseError.
  bool Parse(std::string_view text);

  // Fills the start line and the usual headers for a request and answers its
  // text.
  std::string ComposeRequest(const std::string& method, const std::string& url, bool keepAlive,
                             const std::string& version);
  // The message as text; adds a Date header, and for a body the headers
  // Content-Length, Content-Type and Last-Modified, unless present.
  std::string Serialize();

  // name=value pairs joined with "; ".
  std::string CookieHeader() const;
  // Stores name=value (split at the first '='); a text without '=' is ignored.
  void StoreCookie(std::string_view text);

  // The content type for a file name's extension.
  static std::string ContentTypeFor(const std::string& path);
  // "Tue, 15 Nov 1994 08:12:31 GMT" for a time in seconds since 1970.
  static std::string HttpDate(int64_t time);
  static std::string HttpDateNow();

  std::string body;
  bool parseError = false;
  CookieMap cookies;  // kept by Reset
  std::vector<std::string> startLine;
  HeaderMap headers;
  bool tooLarge = false;  // one parse step covered more than lineLimit bytes
  uint32_t lineLimit = kNoLimit;
  bool headersComplete = false;

 private:
  void ParseLine(const std::string& line, bool store);
};

// A buffered socket that receives one HTTP message at a time: once its
// headers are in, the message ends at Content-Length or with the connection.
// The message's headers are parsed into httpMessage as they arrive.
class FWHTTPSocket : public FWBufferedSocket {
 public:
  // "All bits set": no Content-Length, the message ends with the connection.
  static constexpr uint64_t kNoEnd = UINT64_MAX;
  static constexpr uint32_t kLineLimit = 128000;

  FWHTTPSocket();

  // Also forgets the current message and clears the flags.
  void Close() override;
  // Also counts the bytes in consumed and moves contentEnd.
  void Consume(size_t count) override;
  // Consumes what InputSize reports.
  void ClearInput() override;
  // The bytes of the current message available.
  size_t InputSize() const override;
  void OnReceived(size_t count) override;
  void OnSent(size_t count) override;
  void OnPeerClosed() override;
  // The current message as far as it is here; empty while its headers are
  // incomplete and the connection is open.
  std::string PeekInput() const override;
  std::string TakeInput() override;

  // Parses the headers received so far; FWEProtocolError "HTTP header error"
  // on malformed ones.
  void ParseHeaders();
  // The current message has been received completely.
  bool IsComplete() const;

  uint64_t GetHeaderLength() const { return headerLength; }
  uint64_t GetContentLength() const { return contentLength; }
  uint64_t GetContentEnd() const { return contentEnd; }
  const FWHTTPMessage& GetHttpMessage() const { return httpMessage; }

  bool closeAfterSend = false;  // close once all output has been sent
  bool noBody = false;          // the current message has no body (answer to HEAD)
  bool skipBlankLines = false;  // drop blank lines between messages

 protected:
  // Starts over with a new message (the counters and httpMessage).
  void ResetMessage();

  uint64_t headerLength = 0;  // 0 until the headers are complete
  uint64_t contentLength = kNoEnd;
  uint64_t consumed = 0;
  uint64_t contentEnd = kNoEnd;
  uint64_t parseOffset = 0;
  FWHTTPMessage httpMessage;
};

// The client end of an HTTP connection.
class FWHTTPClientSocket : public FWHTTPSocket {
 public:
  void Close() override;
  // While a proxy tunnel is being set up, holds the data back until TLS runs
  // inside the tunnel.
  void QueueOutput(std::string_view data) override;
  void OnReceived(size_t count) override;

  // Connects to the server of url (https: with TLS), or to proxy (host[:port])
  // when it is not empty. Closes the socket when a step fails.
  void Open(const std::string& url, const std::string& proxy, bool blocking);
  // Prepares for the next response: keeps the connection with keepAlive and
  // parses what is already buffered, else closes.
  void NextResponse(bool keepAlive);

  // When not empty, the socket is bound to this local address first.
  std::string localAddress;

 private:
  // Checks the proxy's answer to CONNECT and starts TLS inside the tunnel.
  void EnterTunnel();

  std::string tunnelAuthority;  // host:port of the CONNECT request; empty without a tunnel
  bool tunnelPending = false;
  std::string heldOutput;       // queued while the tunnel is set up
};

// Fetches url with an HTTP/1.0 GET, through proxy when it is not empty, and
// answers the raw response (start line, headers, body). A connection that
// ends before the header block is complete answers what arrived (possibly
// nothing), so the caller sees incomplete headers when it parses it. Reading
// pauses once inputLimit + 32000 bytes are buffered. Throws FWESocketError
// "(select) timed out waiting for peer" after timeout (> 0) milliseconds
// without network activity or kHttpGetDeadlineFactor times timeout in all, "(read)
// connection closed by peer" when the connection ends before the body that
// Content-Length announced, and FWEProtocolError "HTTP header error" for
// malformed headers.
inline constexpr int kHttpGetDeadlineFactor = 4;
std::string HttpGet(const std::string& url, const std::string& proxy, size_t inputLimit,
                    int timeout = 30000);
