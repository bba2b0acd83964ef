/*
 * Builds, parses and writes HTTP/1.x messages and runs an HTTP client connection over a buffered
 * socket. FWHTTPMessage::ParseStep takes one logical header line per call, or the body once the
 * headers are complete. FWHTTPSocket calls ParseStep from ParseHeaders as bytes arrive, then
 * derives headerLength, contentLength and contentEnd, which InputSize and IsComplete use to find
 * where the current message stops. Consume shifts these offsets along with the buffer, so they
 * stay relative to the unconsumed input. FWHTTPClientSocket adds a CONNECT tunnel that holds
 * output back until EnterTunnel starts TLS, and HttpGet drives one request through a socket under
 * a deadline.
 */
#include "FWHTTPSocket.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <ctime>

#include "FWDynamicInfo.h"
#include "FWEncoders.h"
#include "FWException.h"
#include "FWStringConverter.h"
#include "FWStringUtils.h"
#include "FWURL.h"
#include "FWVersion.h"

using FWStringUtils::EqualsIgnoreCase;

namespace {

// The IP protocol number of TCP, passed to address resolution and to socket creation.
constexpr int kProtocolTcp = 6;

// The request target of a URL sent to its own server: the path ("/" when it
// has none) and the query.
std::string OriginForm(const FWURL& url) {
  // Example: an empty path with query "a=1" gives "/?a=1".
  std::string target = url.path.empty() ? "/" : url.path;
  if (!url.query.empty()) target += "?" + url.query;
  return target;
}

// The request target of a URL sent to a proxy: the whole URL without user
// information.
std::string AbsoluteForm(FWURL url) {
  // The request line then carries no user name or password; ComposeRequest sends those as Basic
  // Authorization instead.
  url.user.clear();
  url.password.clear();
  // A URL without a scheme is written as http, and an empty path becomes "/", so the proxy always
  // receives an absolute URL.
  if (url.scheme.empty()) url.scheme = "http";
  if (url.path.empty()) url.path = "/";
  return url.ToString();
}

bool IsHttps(const FWURL& url) { return EqualsIgnoreCase(url.GetScheme(), "https"); }

// The leading decimal digits of text; kNoEnd when the value does not fit.
uint64_t ReadUnsigned(const std::string& text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Stops at the first non-digit, so "12abc" gives 12 and "" gives 0. The test is value * 10 +
    // digit <= kNoEnd rearranged so that it cannot overflow itself; on overflow the result is
    // kNoEnd, which callers read as "no end".
    if (value > (FWHTTPSocket::kNoEnd - digit) / 10) return FWHTTPSocket::kNoEnd;
    value = value * 10 + digit;
  }
  return value;
}

std::string UserAgent() {
  const FWRuntimeInfo runtime(FWVersion::Instance());
  // The product's FileName and FileVersion from its runtime information, joined by a blank.
  return runtime.Lookup("FileName").second + " " + runtime.Lookup("FileVersion").second;
}

}  // namespace

// ---------------------------------------------------------------------------
// FWHTTPMessage

bool FWHTTPMessage::LessIgnoreCase::operator()(const std::string& a, const std::string& b) const {
  // With this ordering, "content-length" and "Content-Length" are the same key in a HeaderMap.
  return FWStringUtils::LessIgnoreCase(a, b);
}

void FWHTTPMessage::Reset() {
  body.clear();
  parseError = false;
  headers.clear();
  startLine.clear();
  tooLarge = false;
  // Sockets set their own limit again after each Reset.
  lineLimit = kNoLimit;
  headersComplete = false;
}

std::string FWHTTPMessage::Header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::string FWHTTPMessage::StartLineElement(size_t index) const {
  return index < startLine.size() ? startLine[index] : std::string();
}

int FWHTTPMessage::StatusCode() const {
  const int64_t code = FWStringConverter::Default().ParseInteger(StartLineElement(1), 10);
  // The parsed value is clamped into int range, so a huge status cannot wrap around.
  return static_cast<int>(std::clamp<int64_t>(code, INT_MIN, INT_MAX));
}

bool FWHTTPMessage::StatusIsNumber() const {
  const std::string status = StartLineElement(1);
  const char* const end = status.data() + status.size();
  int value = 0;
  // from_chars must consume the whole text: for "200x" it stops before 'x', so stop != end; for ""
  // it reports an error.
  const auto [stop, error] = std::from_chars(status.data(), end, value);
  return error == std::errc() && stop == end;
}

std::string FWHTTPMessage::DecodedBody(const std::string& encoding) const {
  // An explicit encoding wins over the header. The comparisons below are case-sensitive, so "GZIP"
  // falls through to the empty result.
  const std::string coding = encoding.empty() ? Header("Content-Encoding") : encoding;
  if (coding.empty() || coding == "identity") return body;
  if (coding == "gzip") return FWStringUtils::Inflate(body, true, kDecodedBodyLimit);
  if (coding == "compress") return FWStringUtils::Inflate(body, false, kDecodedBodyLimit);
  // An unknown coding gives the empty text, not the raw body.
  return {};
}

bool FWHTTPMessage::NoBodyExpected() const {
  // Before the header block is complete nothing is known about the message, so false.
  if (!headersComplete) return false;
  const int status = StatusCode();
  // For a request, element 1 is the target, so this test applies only to responses.
  if (status == 204 || status == 205 || status == 304) return true;
  // For a response, element 0 is the version, so this test matches only requests.
  const std::string method = StartLineElement(0);
  return method == "GET" || method == "HEAD" || method == "TRACE";
}

bool FWHTTPMessage::HasTransferCoding() const {
  const std::string coding = Header("Transfer-Encoding");
  return !coding.empty() && !EqualsIgnoreCase(coding, "identity");
}

std::string FWHTTPMessage::Printable(std::string_view text) {
  std::string shown(text.substr(0, kShownTextLimit));
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = '?';
  }
  return shown;
}

bool FWHTTPMessage::ParseStep(std::string_view buffer, size_t start, size_t& position, bool store,
                              bool atEnd) {
  // Clamping keeps substr from throwing when start lies past the buffer.
  start = std::min(start, buffer.size());
  size_t end = std::string_view::npos;  // behind the line's last LF
  if (headersComplete) {
    end = buffer.size();
    // In the body phase each step takes the rest of the buffer.
    if (store) body.append(buffer.substr(start));
  } else {
    // A line ends at an LF that is not followed by a blank or TAB (which would
    // continue the header); a blank line ends the headers at once. Whether an
    // LF at the end of the buffer ends the line is known only at the end.
    for (size_t lf = buffer.find('\n', start); lf != std::string_view::npos;
         lf = buffer.find('\n', lf + 1)) {
      // Example: "A: x\r\n y\r\nB: z\r\n" skips the first LF because a blank follows it, and ends
      // the line at the second LF, before 'B'.
      const std::string_view text = buffer.substr(start, lf - start);
      const bool blank = text.empty() || text == "\r";
      // An LF that is the buffer's last byte ends a non-blank line only once the next byte is
      // known, so no progress is reported yet.
      if (blank || (lf + 1 < buffer.size() && buffer[lf + 1] != ' ' && buffer[lf + 1] != '\t')) {
        end = lf + 1;
        break;
      }
    }
    // When no more bytes will come, an unterminated line is still taken, but the message is marked
    // malformed.
    if (end == std::string_view::npos && atEnd) {
      parseError = true;
      end = buffer.size();
    }
    if (end != std::string_view::npos) {
      std::string line(buffer.substr(start, end - start));
      FWStringUtils::StripTrailingLf(line);
      // A line that is empty once stripped marks the end of the header block.
      if (line.empty()) {
        headersComplete = true;
      } else {
        ParseLine(line, store);
      }
    }
  }
  const bool progress = end != std::string_view::npos;
  if (progress) position = end;
  const size_t covered = (progress ? end : buffer.size()) - start;
  // Covered bytes count even without progress, so a header line that keeps growing without an LF
  // is caught early. Example: with lineLimit 128000, 130000 bytes with no LF set tooLarge.
  // Returning true lets the caller see the error.
  if (covered > lineLimit) {
    tooLarge = true;
    parseError = true;
    return true;
  }
  return progress;
}

void FWHTTPMessage::ParseLine(const std::string& line, bool store) {
  if (startLine.empty()) {
    // The start line is split at its first two blanks: "HTTP/1.1 404 Not Found" gives "HTTP/1.1",
    // "404" and "Not Found". The third part keeps inner blanks and loses only trailing ones.
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    startLine.push_back(line.substr(0, first));
    if (first != std::string::npos) {
      startLine.push_back(line.substr(first + 1, second - (first + 1)));
    }
    if (second != std::string::npos) {
      startLine.push_back(FWStringUtils::TrimRight(std::string_view(line).substr(second + 1)));
    }
    // "HTTP/1.1 200" yields two elements and is malformed; "HTTP/1.1 200 " yields an empty third
    // element and passes.
    if (startLine.size() < 3) parseError = true;
    return;
  }
  // Without store only the start line is recorded.
  if (!store || headersComplete) return;
  std::string name, value;
  const size_t colon = line.find(':');
  // A line without a colon is stored with an empty name and an empty value.
  if (colon != std::string::npos) {
    name = FWStringUtils::Trim(std::string_view(line).substr(0, colon));
    value = FWStringUtils::Trim(std::string_view(line).substr(colon + 1));
  }
  if (EqualsIgnoreCase(name, "Set-Cookie")) {
    // Attributes after the first ';' are dropped: "id=7; Path=/" stores cookie id = "7".
    StoreCookie(std::string_view(value).substr(0, value.find(';')));
  } else {
    // For a repeated header, the last value wins.
    headers[name] = value;
  }
}

bool FWHTTPMessage::Parse(std::string_view text) {
  Reset();
  size_t position = 0;
  while (position < text.size()) {
    const size_t start = position;
    // atEnd is true because text is the whole message, so its last line needs no LF.
    ParseStep(text, start, position, true, true);
    if (position == start) break;  // a step past the line limit
  }
  // A true result means failure.
  return parseError;
}

std::string FWHTTPMessage::ComposeRequest(const std::string& method, const std::string& url,
                                          bool keepAlive, const std::string& version) {
  // HTTP/1.1 connections persist unless told to close, and HTTP/1.0 connections close unless asked
  // to keep alive, so only the non-default choice adds a header.
  if (version != "HTTP/1.0" && !keepAlive) headers["Connection"] = "close";
  if (version == "HTTP/1.0" && keepAlive) headers["Connection"] = "keep-alive";
  const FWURL target(url);
  // Serialize adds Content-Length only for a non-empty body, so an empty POST gets its zero here.
  if (body.empty() && EqualsIgnoreCase(method, "POST")) headers["Content-Length"] = "0";
  bool hasHost = true;
  if (!headers.contains("Host")) {
    const std::string host = target.HostAndPort();
    if (host.empty()) {
      hasHost = false;
    } else {
      headers["Host"] = host;
    }
  }
  if (!headers.contains("Authorization") && !target.UserInfo().empty()) {
    // Credentials from the URL become Basic authorization unless the caller set Authorization
    // already.
    headers["Authorization"] = "Basic " + FWEncoders::EncodeBase64(target.UserInfo());
  }
  if (!headers.contains("User-Agent")) headers["User-Agent"] = UserAgent();
  if (!headers.contains("Cookie") && !cookies.empty()) headers["Cookie"] = CookieHeader();
  // Without a host, the request line carries the absolute URL without credentials and always uses
  // HTTP/1.0, whatever version was asked for.
  if (hasHost) {
    startLine = {method, OriginForm(target), version};
  } else {
    FWURL anonymous = target;
    anonymous.user.clear();
    anonymous.password.clear();
    startLine = {method, anonymous.ToString(), "HTTP/1.0"};
  }
  return Serialize();
}

std::string FWHTTPMessage::Serialize() {
  if (!headers.contains("Date")) headers["Date"] = HttpDateNow();
  if (!body.empty()) {
    if (!headers.contains("Content-Length")) headers["Content-Length"] = std::to_string(body.size());
    // The empty path has no extension, so the type is text/plain.
    if (!headers.contains("Content-Type")) headers["Content-Type"] = ContentTypeFor("");
    if (!headers.contains("Last-Modified")) headers["Last-Modified"] = HttpDateNow();
  }
  // The three elements are joined by blanks even when some are empty.
  std::string text = StartLineElement(0) + " " + StartLineElement(1) + " " + StartLineElement(2);
  text += "\r\n";
  // Headers come out in the map's case-insensitive name order, not in the order they were set.
  for (const auto& [name, value] : headers) {
    std::string line = name + ": " + value;
    FWStringUtils::EnsureTrailingLf(line);
    text += FWStringUtils::ToCrLf(line);
  }
  text += "\r\n";
  text += body;
  return text;
}

std::string FWHTTPMessage::CookieHeader() const {
  std::string text;
  // Cookies are joined in name order: b=2 and a=1 give "a=1; b=2".
  for (const auto& [name, value] : cookies) {
    if (!text.empty()) text += "; ";
    text += name + "=" + value;
  }
  return text;
}

void FWHTTPMessage::StoreCookie(std::string_view text) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  // Only the first '=' splits: "t=a=b" stores t = "a=b"; "=x" stores x under the empty name.
  cookies[std::string(text.substr(0, equals))] = text.substr(equals + 1);
}

std::string FWHTTPMessage::ContentTypeFor(const std::string& path) {
  // The extension test is case-sensitive, so ".HTML" gives text/plain.
  const std::string extension = FWFile::Extension(path, '\\');
  if (extension == ".html" || extension == ".htm") return "text/html; charset=UTF-8";
  if (extension == ".css") return "text/css; charset=UTF-8";
  if (extension == ".csv") return "text/comma-separated-values; charset=UTF-8";
  if (extension == ".gif") return "image/gif";
  if (extension == ".jpg") return "image/jpeg";
  if (extension == ".json") return "application/json";
  if (extension == ".png") return "image/png";
  if (extension == ".mp3") return "audio/mpeg";
  return "text/plain; charset=UTF-8";
}

std::string FWHTTPMessage::HttpDate(int64_t time) {
  return FWStringConverter::Default().FormatTime(time, "%a, %d %b %Y %H:%M:%S GMT", true);
}

std::string FWHTTPMessage::HttpDateNow() { return HttpDate(std::time(nullptr)); }

// ---------------------------------------------------------------------------
// FWHTTPSocket

FWHTTPSocket::FWHTTPSocket() { httpMessage.lineLimit = kLineLimit; }

// Reset clears the line limit, so it is set again below.
void FWHTTPSocket::ResetMessage() {
  headerLength = 0;
  contentLength = kNoEnd;
  consumed = 0;
  contentEnd = kNoEnd;
  parseOffset = 0;
  httpMessage.Reset();
  httpMessage.lineLimit = kLineLimit;
}

void FWHTTPSocket::Close() {
  FWBufferedSocket::Close();
  ResetMessage();
  closeAfterSend = false;
  noBody = false;
  skipBlankLines = false;
}

void FWHTTPSocket::Consume(size_t count) {
  FWBufferedSocket::Consume(count);
  consumed += count;
  // contentEnd and parseOffset are offsets into input, so they move down with the bytes removed
  // from its front, stopping at 0. kNoEnd stays as it is. Example: with contentEnd 500, consuming
  // 200 bytes leaves 300.
  if (contentEnd != kNoEnd) contentEnd -= std::min<uint64_t>(count, contentEnd);
  parseOffset -= std::min<uint64_t>(count, parseOffset);
}

void FWHTTPSocket::ClearInput() { Consume(InputSize()); }

size_t FWHTTPSocket::InputSize() const {
  const bool open = state == FWSocketState::Connected || state == FWSocketState::Connecting;
  // While headers are incomplete and more may come, nothing is offered. Once the connection has
  // ended, whatever arrived is offered.
  if (headerLength == 0 && open) return 0;
  // With kNoEnd, the whole buffer belongs to the current message.
  return static_cast<size_t>(std::min<uint64_t>(contentEnd, input.size()));
}

std::string FWHTTPSocket::PeekInput() const { return input.substr(0, InputSize()); }

std::string FWHTTPSocket::TakeInput() {
  std::string taken = PeekInput();
  Consume(taken.size());
  return taken;
}

void FWHTTPSocket::OnReceived(size_t count) {
  // Parsing comes first, so the base handler runs with the headers already parsed.
  ParseHeaders();
  FWBufferedSocket::OnReceived(count);
}

void FWHTTPSocket::OnSent(size_t count) {
  FWBufferedSocket::OnSent(count);
  // Once closeAfterSend is set, the close happens only after the last queued byte has gone.
  if (closeAfterSend && PendingOutput() == 0) Close();
}

// A connection that ends inside the headers is a malformed message.
void FWHTTPSocket::OnPeerClosed() {
  FWBufferedSocket::OnPeerClosed();
  // After the base call the state no longer counts as open, so ParseStep gets atEnd and flags
  // unterminated header text.
  ParseHeaders();
}

void FWHTTPSocket::ParseHeaders() {
  while (!httpMessage.headersComplete) {
    const bool atEnd = state != FWSocketState::Connected && state != FWSocketState::Connecting;
    size_t position = parseOffset;
    const bool progress = httpMessage.ParseStep(input, parseOffset, position, true, atEnd);
    parseOffset = position;
    // Also thrown for a line past kLineLimit, since tooLarge sets parseError.
    if (httpMessage.parseError) FW_THROW(FWEProtocolError, "HTTP header error");
    if (httpMessage.headersComplete) {
      // A block of at most 2 bytes can only be a lone blank line before any start line. It is
      // dropped and parsing starts over on the next message.
      if (skipBlankLines && parseOffset <= 2) {
        FWBufferedSocket::Consume(parseOffset);
        httpMessage.Reset();
        httpMessage.lineLimit = kLineLimit;
        parseOffset = 0;
        continue;
      }
      // headerLength and contentEnd are measured from the message's first byte, so no byte of it
      // may have been consumed yet.
      if (consumed != 0) FW_THROW(FWEInternal, FW_HERE);
      headerLength = parseOffset;
      // noBody applies to one message only and is cleared here.
      if (noBody || httpMessage.NoBodyExpected()) {
        contentLength = 0;
        contentEnd = headerLength;
        noBody = false;
      } else if (!httpMessage.Header("Content-Length").empty()) {
        contentLength = ReadUnsigned(httpMessage.Header("Content-Length"));
        // The sum saturates at kNoEnd. Example: a header block of 150 bytes with Content-Length
        // 1000 gives contentEnd 1150. A non-numeric Content-Length reads as 0.
        contentEnd = contentLength > kNoEnd - headerLength ? kNoEnd : headerLength + contentLength;
      } else {
        contentLength = kNoEnd;
        contentEnd = kNoEnd;
      }
      return;
    }
    // No progress means the next line has not fully arrived yet; the next receive resumes at
    // parseOffset.
    if (!progress) return;
  }
}

bool FWHTTPSocket::IsComplete() const {
  if (headerLength == 0) return false;
  // Without a known end, the message is complete only once the peer has closed.
  if (contentEnd == kNoEnd) {
    const bool open = state == FWSocketState::Connected || state == FWSocketState::Connecting;
    return !open && state == FWSocketState::PeerClosed;
  }
  // contentEnd moves with Consume, so this compares against the unconsumed input.
  return input.size() >= contentEnd;
}

// ---------------------------------------------------------------------------
// FWHTTPClientSocket

void FWHTTPClientSocket::Close() {
  FWHTTPSocket::Close();
  tunnelAuthority.clear();
  tunnelPending = false;
  heldOutput.clear();
}

void FWHTTPClientSocket::QueueOutput(std::string_view data) {
  // tunnelPending holds the caller's request until TLS runs inside the tunnel.
  if (tunnelPending) {
    heldOutput.append(data);
  } else {
    FWHTTPSocket::QueueOutput(data);
  }
}

void FWHTTPClientSocket::OnReceived(size_t count) {
  // While the tunnel is pending, the proxy's answer is never passed to the base handler as a
  // message.
  if (!tunnelPending) {
    FWHTTPSocket::OnReceived(count);
    return;
  }
  ParseHeaders();
  // A non-zero headerLength means the proxy's whole header block is in.
  if (headerLength != 0) EnterTunnel();
}

void FWHTTPClientSocket::EnterTunnel() {
  const int status = httpMessage.StatusCode();
  if (status < 200 || status > 299) {
    // The reason phrase is the proxy's text and ends up in a message box.
    FW_THROW(FWESocketError, "CONNECT " + tunnelAuthority,
             std::to_string(status) + " " + FWHTTPMessage::Printable(httpMessage.ReasonPhrase()));
  }
  // Output still queued at this point ends the attempt with the same error as malformed headers.
  if (PendingOutput() != 0) FW_THROW(FWEProtocolError, "HTTP header error");
  // Nothing the proxy sent may pass for a part of the response.
  FWBufferedSocket::Consume(input.size());
  ResetMessage();
  tunnelPending = false;
  // tlsHost was set to the origin in Open, so TLS inside the tunnel addresses the origin server.
  SetTls(true);
  // The held data goes out through the base class directly, now behind TLS.
  FWHTTPSocket::QueueOutput(heldOutput);
  heldOutput.clear();
}

void FWHTTPClientSocket::Open(const std::string& url, const std::string& proxy, bool blocking) {
  try {
    const FWURL target(url);
    const bool https = IsHttps(target);
    const std::string originHost = target.host.empty() ? "127.0.0.1" : target.host;
    const std::string originPort = !target.port.empty() ? target.port : https ? "443" : "80";
    std::string host = originHost;
    std::string port = originPort;
    if (!proxy.empty()) {
      FWURL proxyAddress;
      proxyAddress.SetHostAndPort(proxy);
      host = proxyAddress.host.empty() ? "127.0.0.1" : proxyAddress.host;
      port = proxyAddress.port.empty() ? "80" : proxyAddress.port;
    }
    // Only https through a proxy is tunneled. An http URL through a proxy is a plain connection to
    // the proxy, with an absolute request target built in HttpGet.
    const bool tunnel = https && !proxy.empty();

    FWSocketAddress server;
    if (localAddress.empty()) {
      if (!server.Resolve(host, port, kProtocolTcp, 0)) FW_RAISE(server.GetError());
      Create(kProtocolTcp, server.Family(), blocking);
      SetTls(https && !tunnel);
    } else {
      FWSocketAddress local;
      if (!local.Resolve(localAddress, "", kProtocolTcp, 0)) FW_RAISE(local.GetError());
      // The server is resolved in the local address's family, so binding and connecting agree.
      if (!server.Resolve(host, port, kProtocolTcp, local.Family())) FW_RAISE(server.GetError());
      Create(kProtocolTcp, local.Family(), blocking);
      SetTls(https && !tunnel);
      Bind(local);
    }
    tlsHost = originHost;
    if (tunnel) {
      FWURL origin;
      origin.host = originHost;
      origin.port = originPort;
      tunnelAuthority = origin.HostAndPort();
      // Queued through the base class before tunnelPending is set; otherwise the CONNECT request
      // itself would be held back.
      FWHTTPSocket::QueueOutput("CONNECT " + tunnelAuthority + " HTTP/1.1\r\nHost: " +
                                tunnelAuthority + "\r\n\r\n");
      tunnelPending = true;
    }
    Connect(server);
  } catch (const FWException&) {
    // Close also clears the tunnel state set above.
    Close();
    throw;
  }
}

void FWHTTPClientSocket::NextResponse(bool keepAlive) {
  // ClearInput must run before ResetMessage: it consumes only up to the current contentEnd, so
  // bytes of a following response stay buffered.
  ClearInput();
  ResetMessage();
  if (keepAlive) {
    // Parses a next response that may already be in the buffer.
    ParseHeaders();
  } else {
    Close();
  }
}

// ---------------------------------------------------------------------------

std::string HttpGet(const std::string& url, const std::string& proxy, size_t inputLimit,
                    int timeout) {
  FWHTTPMessage request;
  // An HTTP/1.0 request without keep-alive gets no Connection header.
  std::string text = request.ComposeRequest("GET", url, false, "HTTP/1.0");
  const FWURL target(url);
  if (!proxy.empty() && !IsHttps(target)) {
    // For http through a proxy, the target becomes the absolute URL. Serialize keeps the headers
    // already added, Date included.
    request.startLine[1] = AbsoluteForm(target);
    text = request.Serialize();
  }

  FWHTTPClientSocket socket;
  socket.throwOnPeerClose = false;  // the end of the connection ends the body
  socket.localAddress.clear();
  // Non-blocking, so that every wait, the handshake included, ends with the timeout.
  socket.Open(url, proxy, false);
  // Queued after Open, so when a tunnel is pending this request is held until TLS starts.
  socket.QueueOutput(text);
  socket.inputLimit = inputLimit;
  auto open = [&socket] {
    return socket.GetState() == FWSocketState::Connected ||
           socket.GetState() == FWSocketState::Connecting;
  };
  // The overall deadline stops a peer that sends a byte now and then.
  using Clock = std::chrono::steady_clock;
  // Example: timeout 30000 gives a deadline 120000 ms away.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(int64_t{timeout} * kHttpGetDeadlineFactor);
  try {
    while (open() && !socket.IsComplete()) {
      const int64_t left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) FW_THROW(FWESocketError, "select", "timed out waiting for peer");
      // Each poll waits at most timeout, or the time left before the deadline if that is shorter.
      socket.Poll(static_cast<int>(std::min<int64_t>(timeout, left)));
    }
  } catch (const FWEProtocolError&) {
    // The socket calls headers that the connection cut short malformed; here
    // they are an answer like a body that ends with the connection.
    if (socket.GetState() != FWSocketState::PeerClosed || socket.GetHeaderLength() != 0) throw;
    return socket.TakeInput();
  }
  // The connection ended before the end that Content-Length announced.
  if (!socket.IsComplete()) FW_THROW(FWESocketError, "read", "connection closed by peer");
  return socket.TakeInput();
}
