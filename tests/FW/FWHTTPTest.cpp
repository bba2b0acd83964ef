/*
 * Tests the HTTP message parser and composer, the buffered HTTP client socket that frames answers,
 * and the HttpGet fetch function. Message tests give FWHTTPMessage text or fields directly and
 * check the start line, headers, cookies, decoded body, composed requests and serialized text.
 * Socket tests use a subclass that injects received bytes and state changes, to check where a
 * message ends and when a protocol error is thrown. HttpGet tests run against a loopback test
 * server that is registered once as a global environment and shared by every test, over HTTP, TLS
 * and a proxy.
 */
#include "FWHTTPSocket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FWDynamicInfo.h"
#include "FWException.h"
#include "FWVersion.h"
#include "net/NetTestServer.h"

namespace {

// Keeping the result in a namespace-scope constant runs the registration during static
// initialization, so the test server exists before any test runs; googletest takes ownership of
// the environment object.
const auto* const netEnvironment = ::testing::AddGlobalTestEnvironment(new nettest::Environment);

using Headers = std::map<std::string, std::string>;

// The message of the FWException that action throws, or "(nothing thrown)".
template <typename Action>
std::string ThrownMessage(Action action) {
  // Only FWException is caught; any other exception type propagates and fails the test instead of
  // yielding a message.
  try {
    action();
  } catch (const FWException& e) {
    return e.GetMessage();
  }
  return "(nothing thrown)";
}

// Copying into a std::map lets EXPECT_EQ compare against literal expectations whatever container
// type message.headers is, with names compared case-sensitively as stored.
Headers PlainHeaders(const FWHTTPMessage& message) {
  return Headers(message.headers.begin(), message.headers.end());
}

// Builds the User-Agent that composed requests are expected to carry: the runtime info's FileName
// and FileVersion values joined by one space; Lookup returns a pair whose second member is the
// value.
std::string UserAgent() {
  const FWRuntimeInfo runtime(FWVersion::Instance());
  return runtime.Lookup("FileName").second + " " + runtime.Lookup("FileVersion").second;
}

// ---- FWHTTPMessage ----

TEST(FWHTTPMessage, ParsesMessages) {
  // parseError is checked twice per case, as the value Parse returns and as the member it sets;
  // true means the text was malformed.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> startLine;
    Headers headers;
    std::string body;
    bool parseError;
  };
  // Header names and values are trimmed, and names match regardless of case, so "a: 2" replaces
  // "A: 1" but keeps the first spelling. A line starting with a blank continues the previous
  // value, line break included. The body begins after the first blank line and keeps later blank
  // lines. Fewer than three start-line elements, or headers not closed by a blank line, are
  // errors, yet the parts read before the error stay. Empty text is not an error.
  const Case cases[] = {
      {"response", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello",
       {"HTTP/1.0", "200", "OK"}, {{"Content-Length", "5"}}, "hello", false},
      {"LF line breaks", "HTTP/1.1 404 Not Found\nA: b\n\nbody",
       {"HTTP/1.1", "404", "Not Found"}, {{"A", "b"}}, "body", false},
      {"reason with blanks", "HTTP/1.0 500 Internal Server Error \t\r\n\r\n",
       {"HTTP/1.0", "500", "Internal Server Error"}, {}, "", false},
      {"empty reason", "HTTP/1.0 200 \r\n\r\n", {"HTTP/1.0", "200", ""}, {}, "", false},
      {"continued header", "HTTP/1.0 200 OK\r\nX-Long: a\r\n b\r\nY: c\r\n\r\n",
       {"HTTP/1.0", "200", "OK"}, {{"X-Long", "a\r\n b"}, {"Y", "c"}}, "", false},
      {"trimmed names and values", "HTTP/1.0 200 OK\r\nName \t:  value  \r\n\r\n",
       {"HTTP/1.0", "200", "OK"}, {{"Name", "value"}}, "", false},
      {"later header replaces", "HTTP/1.0 200 OK\r\nA: 1\r\na: 2\r\n\r\n",
       {"HTTP/1.0", "200", "OK"}, {{"A", "2"}}, "", false},
      {"line without colon", "HTTP/1.0 200 OK\r\njunk\r\n\r\n", {"HTTP/1.0", "200", "OK"},
       {{"", ""}}, "", false},
      {"request", "GET /x?y HTTP/1.0\r\nHost: h\r\n\r\n", {"GET", "/x?y", "HTTP/1.0"},
       {{"Host", "h"}}, "", false},
      {"body with line breaks", "HTTP/1.0 200 OK\r\n\r\na\r\n\r\nb", {"HTTP/1.0", "200", "OK"}, {},
       "a\r\n\r\nb", false},
      {"empty text", "", {}, {}, "", false},
      {"two start-line elements", "HTTP/1.0 200\r\n\r\n", {"HTTP/1.0", "200"}, {}, "", true},
      {"one start-line element", "garbage\r\n\r\n", {"garbage"}, {}, "", true},
      {"headers end with the text", "HTTP/1.0 200 OK\r\nA: b", {"HTTP/1.0", "200", "OK"},
       {{"A", "b"}}, "", true},
      {"no blank line", "HTTP/1.0 200 OK\r\n", {"HTTP/1.0", "200", "OK"}, {}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWHTTPMessage message;
    EXPECT_EQ(message.Parse(c.text), c.parseError);
    EXPECT_EQ(message.parseError, c.parseError);
    EXPECT_EQ(message.startLine, c.startLine);
    EXPECT_EQ(PlainHeaders(message), c.headers);
    EXPECT_EQ(message.body, c.body);
  }
}

// StartLineElement past the last element gives an empty string, Header lookup ignores case and
// gives an empty string when absent, and a status that is not a number reads as 0. The second
// Parse reuses the object, so its start line replaces the first.
TEST(FWHTTPMessage, ReadsTheStartLine) {
  FWHTTPMessage message;
  message.Parse("HTTP/1.0 404 Not Found\r\ncontent-length: 0\r\n\r\n");
  EXPECT_EQ(message.StatusCode(), 404);
  EXPECT_EQ(message.ReasonPhrase(), "Not Found");
  EXPECT_EQ(message.StartLineElement(0), "HTTP/1.0");
  EXPECT_EQ(message.StartLineElement(3), "");
  EXPECT_EQ(message.Header("Content-Length"), "0");
  EXPECT_EQ(message.Header("CONTENT-LENGTH"), "0");
  EXPECT_EQ(message.Header("Missing"), "");
  message.Parse("HTTP/1.0 abc Odd\r\n\r\n");
  EXPECT_EQ(message.StatusCode(), 0);
}

// Set-Cookie lines in any case are moved out of headers into cookies. Attributes after ';' are
// dropped, a value without '=' is dropped, and only the first '=' splits, so "c=x=y" gives c =
// "x=y". CookieHeader joins the pairs in map order with "; ".
TEST(FWHTTPMessage, StoresSetCookieHeadersAsCookies) {
  FWHTTPMessage message;
  message.Parse("HTTP/1.0 200 OK\r\nSet-Cookie: a=1; path=/\r\nset-cookie: b=2\r\n"
                "Set-Cookie: no-value\r\nSet-Cookie: c=x=y\r\n\r\n");
  EXPECT_EQ(message.cookies, (FWHTTPMessage::CookieMap{{"a", "1"}, {"b", "2"}, {"c", "x=y"}}));
  EXPECT_TRUE(message.headers.empty());
  EXPECT_EQ(message.CookieHeader(), "a=1; b=2; c=x=y");

  // Cookies outlive Reset and go out with the next request.
  message.Reset();
  message.ComposeRequest("GET", "http://h/", false, "HTTP/1.0");
  EXPECT_EQ(message.Header("Cookie"), "a=1; b=2; c=x=y");
}

// A response with 204, 205 or 304 has no body whatever its Content-Length says, and so does a GET,
// HEAD or TRACE request; 200 and POST may have one. Until the blank line ends the headers, the
// answer is false.
TEST(FWHTTPMessage, KnowsWhenNoBodyFollows) {
  struct Case {
    const char* text;
    bool noBody;
  };
  const Case cases[] = {
      {"HTTP/1.0 204 No Content\r\n\r\n", true},
      {"HTTP/1.0 205 Reset Content\r\n\r\n", true},
      {"HTTP/1.0 304 Not Modified\r\nContent-Length: 100\r\n\r\n", true},
      {"HTTP/1.0 200 OK\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", true},
      {"HEAD / HTTP/1.0\r\n\r\n", true},
      {"TRACE / HTTP/1.0\r\n\r\n", true},
      {"POST / HTTP/1.0\r\n\r\n", false},
      {"HTTP/1.0 204 No Content\r\n", false},  // headers incomplete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FWHTTPMessage message;
    message.Parse(c.text);
    EXPECT_EQ(message.NoBodyExpected(), c.noBody);
  }
}

// A non-empty argument overrides the Content-Encoding header, and "identity" or no encoding
// returns the body unchanged. gzip and compress are decoded, while "deflate" and the upper-case
// "GZIP" come out empty here, so encoding names are matched as written.
TEST(FWHTTPMessage, DecodesTheBody) {
  struct Case {
    const char* name;
    std::string contentEncoding;  // header value; empty for none
    std::string argument;
    std::string body;
    std::string decoded;
  };
  // "hello" compressed with gzip and with zlib.
  const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00"
                         "\x86\xa6\x10\x36\x05\x00\x00\x00",
                         25);
  // The explicit lengths keep the embedded zero bytes; the C-string constructor would stop at the
  // first one.
  const std::string zlib("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);
  const Case cases[] = {
      {"no encoding", "", "", "plain", "plain"},
      {"identity", "identity", "", "plain", "plain"},
      {"gzip", "gzip", "", gzip, "hello"},
      {"compress", "compress", "", zlib, "hello"},
      {"deflate", "deflate", "", zlib, ""},
      {"upper case", "GZIP", "", gzip, ""},
      {"argument wins", "deflate", "gzip", gzip, "hello"},
      {"argument identity", "gzip", "identity", "plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWHTTPMessage message;
    if (!c.contentEncoding.empty()) message.headers["Content-Encoding"] = c.contentEncoding;
    message.body = c.body;
    EXPECT_EQ(message.DecodedBody(c.argument), c.decoded);
  }
}

// text compressed by zlib, in the gzip wrapper or the zlib one.
std::string Compressed(const std::string& text, bool gzip) {
  z_stream stream{};
  // windowBits 31 asks zlib for the gzip wrapper and 15 for the zlib wrapper, matching the two
  // encodings DecodedBody is tested with.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives an upper bound on the output size, so a single deflate call with Z_FINISH
  // can finish the stream.
  std::string packed(deflateBound(&stream, text.size()), '\0');
  // zlib's next_in is declared non-const; the input is only read, so the const_cast does not
  // modify text.
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  // total_out is the number of bytes actually produced, which trims the bound-sized buffer down to
  // the compressed stream.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// 17 MiB of one repeated byte compresses to well under 64 KiB, and the ASSERT_LT checks that, so
// the limit under test is on the decoded output rather than the input. DecodedBody must stop at 16
// * 1024 * 1024 = 16777216 bytes for both wrappers.
TEST(FWHTTPMessage, ADecodedBodyStopsAtSixteenMebibytes) {
  constexpr size_t kCap = 16 * 1024 * 1024;
  const std::string bomb(kCap + 1024 * 1024, 'a');
  for (const char* encoding : {"gzip", "compress"}) {
    SCOPED_TRACE(encoding);
    FWHTTPMessage message;
    message.headers["Content-Encoding"] = encoding;
    message.body = Compressed(bomb, std::string(encoding) == "gzip");
    ASSERT_LT(message.body.size(), 64u * 1024);
    // Comparing with == inside EXPECT_TRUE keeps googletest from printing two 16 MiB strings on
    // failure.
    EXPECT_TRUE(message.DecodedBody() == bomb.substr(0, kCap));
  }
}

// Traced: first is 17 bytes, so the first call makes no progress and position stays 0. With more,
// the start line is taken and position becomes 17; the next two calls take "A: b\r\n" and the
// blank line, leaving position at 25 = 29 - 4, the start of the body. The last call takes the
// body.
TEST(FWHTTPMessage, ParseStepWaitsForTheWholeLine) {
  FWHTTPMessage message;
  size_t position = 0;
  // Whether a line break at the end continues the header is not known yet.
  const std::string first = "HTTP/1.0 200 OK\r\n";
  EXPECT_FALSE(message.ParseStep(first, 0, position, true, false));
  EXPECT_EQ(position, 0u);
  const std::string more = first + "A: b\r\n\r\nbody";
  EXPECT_TRUE(message.ParseStep(more, 0, position, true, false));
  EXPECT_EQ(position, first.size());
  // The call passes position both as the start offset and as the output, so each step continues
  // where the previous one ended.
  EXPECT_TRUE(message.ParseStep(more, position, position, true, false));
  EXPECT_TRUE(message.ParseStep(more, position, position, true, false));
  EXPECT_TRUE(message.headersComplete);
  EXPECT_EQ(position, more.size() - 4);
  EXPECT_TRUE(message.ParseStep(more, position, position, true, false));
  EXPECT_EQ(message.body, "body");
  EXPECT_FALSE(message.parseError);
}

// With lineLimit 10, an over-long complete line, an 11-byte run that has no line break yet, and
// the same run ending the text all count as too large: ParseStep reports progress and sets both
// tooLarge and parseError, without waiting for more input. Reset puts lineLimit back to kNoLimit.
TEST(FWHTTPMessage, ALineLongerThanTheLimitIsAnError) {
  struct Case {
    const char* name;
    std::string text;
    bool atEnd;
  };
  const Case cases[] = {
      {"complete line", "HTTP/1.0 200 OK, a long reason\r\nA: b\r\n", false},
      {"unfinished line", std::string(11, 'x'), false},
      {"line ending with the text", std::string(11, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWHTTPMessage message;
    message.lineLimit = 10;
    size_t position = 0;
    EXPECT_TRUE(message.ParseStep(c.text, 0, position, true, c.atEnd));
    EXPECT_TRUE(message.tooLarge);
    EXPECT_TRUE(message.parseError);
  }
  FWHTTPMessage message;
  message.lineLimit = 10;
  message.Reset();
  EXPECT_EQ(message.lineLimit, FWHTTPMessage::kNoLimit);
}

// The request target drops scheme, host, user information and fragment, and defaults to "/" so
// that a bare query becomes "/?q". Host keeps the port only when the URL has one, and IPv6
// brackets. User information becomes a Basic Authorization header. An HTTP/1.1 request gets
// "Connection: close" unless kept alive, an HTTP/1.0 one gets "keep-alive" only when kept alive,
// and a POST in any case without a body gets "Content-Length: 0".
TEST(FWHTTPMessage, ComposesRequests) {
  struct Case {
    const char* name;
    std::string method;
    std::string url;
    bool keepAlive;
    std::string version;
    std::vector<std::string> startLine;
    Headers headers;  // besides Date and User-Agent
  };
  const Case cases[] = {
      {"update check", "GET", "http://h.invalid/v?a=1&b=2#frag", false, "HTTP/1.0",
       {"GET", "/v?a=1&b=2", "HTTP/1.0"}, {{"Host", "h.invalid"}}},
      {"user information", "GET", "https://u:p@h.invalid:8443/x", false, "HTTP/1.0",
       {"GET", "/x", "HTTP/1.0"}, {{"Host", "h.invalid:8443"}, {"Authorization", "Basic dTpw"}}},
      {"user alone", "GET", "http://user@h.invalid/", false, "HTTP/1.0", {"GET", "/", "HTTP/1.0"},
       {{"Host", "h.invalid"}, {"Authorization", "Basic dXNlcg=="}}},
      {"HTTP/1.1 closes", "GET", "http://h.invalid/", false, "HTTP/1.1",
       {"GET", "/", "HTTP/1.1"}, {{"Host", "h.invalid"}, {"Connection", "close"}}},
      {"HTTP/1.0 keeps alive", "GET", "http://h.invalid/", true, "HTTP/1.0",
       {"GET", "/", "HTTP/1.0"}, {{"Host", "h.invalid"}, {"Connection", "keep-alive"}}},
      {"HTTP/1.1 keeps alive", "GET", "http://h.invalid/", true, "HTTP/1.1",
       {"GET", "/", "HTTP/1.1"}, {{"Host", "h.invalid"}}},
      {"POST without body", "post", "http://h.invalid/form", false, "HTTP/1.0",
       {"post", "/form", "HTTP/1.0"}, {{"Host", "h.invalid"}, {"Content-Length", "0"}}},
      {"no path", "GET", "http://h.invalid:81", false, "HTTP/1.0", {"GET", "/", "HTTP/1.0"},
       {{"Host", "h.invalid:81"}}},
      {"query without path", "GET", "http://h.invalid?q", false, "HTTP/1.0",
       {"GET", "/?q", "HTTP/1.0"}, {{"Host", "h.invalid"}}},
      {"IPv6 host", "GET", "http://[::1]:8080/", false, "HTTP/1.0", {"GET", "/", "HTTP/1.0"},
       {{"Host", "[::1]:8080"}}},
      {"no host", "GET", "/only/path", false, "HTTP/1.1", {"GET", "/only/path", "HTTP/1.0"},
       {{"Connection", "close"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWHTTPMessage message;
    message.ComposeRequest(c.method, c.url, c.keepAlive, c.version);
    EXPECT_EQ(message.startLine, c.startLine);
    Headers expected = c.headers;
    // Date is taken from the current clock, so the expectation copies whatever value was composed.
    expected["Date"] = message.Header("Date");
    expected["User-Agent"] = UserAgent();
    EXPECT_EQ(PlainHeaders(message), expected);
  }
}

// A Date set before composing is kept, and headers are written in name order, each ended by CRLF,
// with a blank line closing the head. The percent escape in the query passes through unchanged.
TEST(FWHTTPMessage, ComposedRequestText) {
  FWHTTPMessage message;
  message.headers["Date"] = "Thu, 01 Jan 1970 00:00:00 GMT";
  EXPECT_EQ(message.ComposeRequest("GET", "http://h.invalid:8080/v?os=Linux%206.01", false,
                                   "HTTP/1.0"),
            "GET /v?os=Linux%206.01 HTTP/1.0\r\n"
            "Date: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
            "Host: h.invalid:8080\r\n"
            "User-Agent: " +
                UserAgent() + "\r\n\r\n");
}

// Headers already present under any spelling are neither replaced nor duplicated: the URL's host
// and user information, the default User-Agent and Date, and the cookie map all give way to the
// existing values.
TEST(FWHTTPMessage, ComposeKeepsHeadersThatArePresent) {
  FWHTTPMessage message;
  message.headers = {{"host", "other"}, {"authorization", "Bearer t"}, {"user-agent", "me"},
                     {"cookie", "mine=1"}, {"date", "then"}};
  message.cookies["a"] = "1";
  message.ComposeRequest("GET", "http://u:p@h.invalid/", false, "HTTP/1.0");
  EXPECT_EQ(PlainHeaders(message), (Headers{{"host", "other"},
                                            {"authorization", "Bearer t"},
                                            {"user-agent", "me"},
                                            {"cookie", "mine=1"},
                                            {"date", "then"}}));
}

// Serialize adds Content-Length from the body size and a UTF-8 text Content-Type, then writes
// headers in name order. A line break inside a value is written as CRLF, and the text parses back
// to the same body.
TEST(FWHTTPMessage, SerializesWithBodyHeaders) {
  FWHTTPMessage message;
  message.startLine = {"HTTP/1.0", "200", "OK"};
  message.headers = {{"Date", "D"}, {"Last-Modified", "L"}, {"X-Multi", "a\nb"}};
  message.body = "hi";
  const std::string text = message.Serialize();
  EXPECT_EQ(text,
            "HTTP/1.0 200 OK\r\n"
            "Content-Length: 2\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Date: D\r\n"
            "Last-Modified: L\r\n"
            "X-Multi: a\r\nb\r\n"
            "\r\n"
            "hi");
  FWHTTPMessage parsed;
  EXPECT_FALSE(parsed.Parse(text));
  EXPECT_EQ(parsed.body, "hi");
  EXPECT_EQ(parsed.Header("Content-Type"), "text/plain; charset=UTF-8");

  FWHTTPMessage empty;
  empty.startLine = {"HTTP/1.0", "204", "No Content"};
  // Only the side effect is tested: for an empty body with no Date, Serialize adds Date and no
  // Content-Length or Content-Type.
  empty.Serialize();
  EXPECT_EQ(PlainHeaders(empty), (Headers{{"Date", empty.Header("Date")}}));
}

// HttpDate turns seconds since the epoch into a fixed-width GMT date with a weekday, so every
// result, including the current time, is 29 characters long.
TEST(FWHTTPMessage, FormatsHttpDates) {
  EXPECT_EQ(FWHTTPMessage::HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(FWHTTPMessage::HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FWHTTPMessage::HttpDateNow().size(), 29u);
}

// Only lower-case extensions are mapped, and ".htm" counts as HTML but ".jpeg" does not. A
// backslash separates directories, so a dot before the last one is no extension. Anything
// unmapped, including the empty path, is UTF-8 plain text.
TEST(FWHTTPMessage, ContentTypeByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"page.html", "text/html; charset=UTF-8"},
      {"dir\\page.htm", "text/html; charset=UTF-8"},
      {"style.css", "text/css; charset=UTF-8"},
      {"list.csv", "text/comma-separated-values; charset=UTF-8"},
      {"a.gif", "image/gif"},
      {"a.jpg", "image/jpeg"},
      {"a.json", "application/json"},
      {"a.png", "image/png"},
      {"a.mp3", "audio/mpeg"},
      {"A.HTML", "text/plain; charset=UTF-8"},
      {"a.jpeg", "text/plain; charset=UTF-8"},
      {"no-extension", "text/plain; charset=UTF-8"},
      {"dir.html\\file", "text/plain; charset=UTF-8"},
      {"", "text/plain; charset=UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FWHTTPMessage::ContentTypeFor(c.path), c.type);
  }
}

// ---- FWHTTPSocket, fed by hand ----

// A client socket without a connection whose input the test supplies.
class FedSocket : public FWHTTPClientSocket {
 public:
  // Marking the socket Connected lets OnReceived process fed bytes as it would on a live
  // connection, without any real handle.
  FedSocket() { SetState(FWSocketState::Connected); }
  // Appends to the socket's input buffer and then reports the count through OnReceived, as a real
  // read would.
  void Feed(const std::string& data) {
    input += data;
    OnReceived(data.size());
  }
  // The PeerClosed state triggers the socket's end-of-connection handling, which is where
  // incomplete headers raise the protocol error tested below.
  void EndOfConnection() { SetState(FWSocketState::PeerClosed); }
};

// Before the headers are complete, GetHeaderLength is 0 and InputSize and PeekInput show nothing.
// head is 17 + 19 + 2 = 38 bytes, so the content ends at 43. Bytes past that end stay buffered:
// TakeInput returns exactly 43 bytes, NextResponse(true) parses the leftover as the next answer,
// and NextResponse(false) closes the socket.
TEST(FWHTTPSocket, AMessageEndsAtItsContentLength) {
  FedSocket socket;
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n";
  socket.Feed(head.substr(0, 20));
  EXPECT_EQ(socket.GetHeaderLength(), 0u);
  EXPECT_EQ(socket.InputSize(), 0u);
  EXPECT_EQ(socket.PeekInput(), "");
  socket.Feed(head.substr(20) + "hel");
  EXPECT_EQ(socket.GetHeaderLength(), head.size());
  EXPECT_EQ(socket.GetContentLength(), 5u);
  EXPECT_EQ(socket.GetContentEnd(), head.size() + 5);
  EXPECT_FALSE(socket.IsComplete());
  EXPECT_EQ(socket.PeekInput(), head + "hel");
  socket.Feed("loHTTP/1.0 204 Next\r\n\r\n");
  EXPECT_TRUE(socket.IsComplete());
  EXPECT_EQ(socket.TakeInput(), head + "hello");
  EXPECT_EQ(socket.GetHttpMessage().Header("Content-Length"), "5");

  // The next answer on the same connection.
  socket.NextResponse(true);
  EXPECT_TRUE(socket.IsComplete());
  EXPECT_EQ(socket.TakeInput(), "HTTP/1.0 204 Next\r\n\r\n");
  socket.NextResponse(false);
  EXPECT_EQ(socket.GetState(), FWSocketState::Closed);
}

// A missing, empty or overflowing Content-Length gives kNoEnd, and only the end of the connection
// completes such a message. No-body statuses, the noBody flag and a non-numeric value give 0 and
// complete at once. A body shorter than its length is never complete. 18446744073709551614 fits in
// uint64_t, but the header length plus it would not.
TEST(FWHTTPSocket, WhereTheBodyEnds) {
  struct Case {
    const char* name;
    std::string text;
    bool noBody;
    uint64_t contentLength;
    bool completeWhileConnected;
    bool completeAtEnd;
  };
  constexpr uint64_t kNoEnd = FWHTTPSocket::kNoEnd;
  const Case cases[] = {
      {"no Content-Length", "HTTP/1.0 200 OK\r\n\r\nbody", false, kNoEnd, false, true},
      {"empty Content-Length", "HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\nbody", false, kNoEnd,
       false, true},
      {"304 with Content-Length", "HTTP/1.0 304 Not Modified\r\nContent-Length: 100\r\n\r\n",
       false, 0, true, true},
      {"204", "HTTP/1.0 204 No Content\r\n\r\n", false, 0, true, true},
      {"answer to HEAD", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", true, 0, true, true},
      {"Content-Length not a number", "HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\nx", false,
       0, true, true},
      {"Content-Length missing bytes", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nx", false,
       10, false, false},
      {"Content-Length too large",
       "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false, kNoEnd, false,
       true},
      // The end would lie beyond the largest position: the connection ends it.
      {"Content-Length near the limit",
       "HTTP/1.0 200 OK\r\nContent-Length: 18446744073709551614\r\n\r\n", false,
       18446744073709551614u, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FedSocket socket;
    socket.noBody = c.noBody;
    socket.Feed(c.text);
    EXPECT_EQ(socket.GetContentLength(), c.contentLength);
    EXPECT_EQ(socket.IsComplete(), c.completeWhileConnected);
    // The noBody flag is consumed once the headers are read, so it does not carry over to a later
    // answer.
    EXPECT_FALSE(socket.noBody);
    if (!c.completeWhileConnected) {
      socket.EndOfConnection();
      EXPECT_EQ(socket.IsComplete(), c.completeAtEnd);
    }
  }
}

// Each case must throw with the same message: a short start line, a line of kLineLimit + 1 bytes
// without a break, a header line over the limit, and a connection that ends before the blank line,
// even with nothing received. Empty text is not fed, so in the last case only the end of the
// connection acts.
TEST(FWHTTPSocket, BrokenHeadersAreAProtocolError) {
  struct Case {
    const char* name;
    std::string text;
    bool endOfConnection;
  };
  const Case cases[] = {
      {"two start-line elements", "HTTP/1.0 200\r\n\r\n", false},
      {"line longer than the limit", std::string(FWHTTPSocket::kLineLimit + 1, 'a'), false},
      {"header longer than the limit",
       "HTTP/1.0 200 OK\r\nX: " + std::string(FWHTTPSocket::kLineLimit, 'a') + "\r\n\r\n", false},
      {"connection ends inside a header", "HTTP/1.0 200 OK\r\nContent-Le", true},
      {"connection ends before the blank line", "HTTP/1.0 200 OK\r\n", true},
      {"connection ends before anything", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FedSocket socket;
    EXPECT_EQ(ThrownMessage([&] {
                if (!c.text.empty()) socket.Feed(c.text);
                if (c.endOfConnection) socket.EndOfConnection();
              }),
              "protocol error: HTTP header error");
  }
}

// The exception records the file that threw it, which names the socket's source rather than the
// message parser's.
TEST(FWHTTPSocket, AProtocolErrorNamesTheHttpSource) {
  FedSocket socket;
  try {
    socket.Feed("HTTP/1.0\r\n\r\n");
    ADD_FAILURE() << "nothing thrown";
  } catch (const FWEProtocolError& e) {
    EXPECT_EQ(e.GetFile(), "src\\FWHTTPSocket.cpp");
  }
}

// Feeding one byte per call must still join the continuation line and return the answer byte for
// byte.
TEST(FWHTTPSocket, HeadersArriveInPieces) {
  FedSocket socket;
  const std::string answer = "HTTP/1.0 200 OK\r\nX-Long: a\r\n b\r\nContent-Length: 2\r\n\r\nok";
  for (char c : answer) socket.Feed(std::string(1, c));
  EXPECT_TRUE(socket.IsComplete());
  EXPECT_EQ(socket.GetHttpMessage().Header("X-Long"), "a\r\n b");
  EXPECT_EQ(socket.TakeInput(), answer);
}

// With skipBlankLines set, a CRLF before the start line is discarded and left out of TakeInput.
TEST(FWHTTPSocket, SkipsABlankLineBeforeTheMessage) {
  FedSocket socket;
  socket.skipBlankLines = true;
  socket.Feed("\r\nHTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
  EXPECT_TRUE(socket.IsComplete());
  EXPECT_EQ(socket.GetHttpMessage().StatusCode(), 200);
  EXPECT_EQ(socket.TakeInput(), "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
}

// Once the headers are done, InputSize counts every buffered byte, 19 + 13 = 32, although the
// message is not complete until the connection ends; TakeInput then empties the buffer.
TEST(FWHTTPSocket, EverythingIsAvailableOnceTheConnectionEnds) {
  FedSocket socket;
  socket.throwOnPeerClose = false;
  socket.Feed("HTTP/1.0 200 OK\r\n\r\nuntil the end");
  EXPECT_FALSE(socket.IsComplete());
  EXPECT_EQ(socket.InputSize(), 32u);
  socket.EndOfConnection();
  EXPECT_TRUE(socket.IsComplete());
  EXPECT_EQ(socket.TakeInput(), "HTTP/1.0 200 OK\r\n\r\nuntil the end");
  EXPECT_EQ(socket.InputSize(), 0u);
}

// ---- HttpGet against the loopback test server ----

struct Answer {
  const char* path;
  int status;
  std::string body;  // decoded
};

// Expected status and decoded body for each server path: 204 and 304 expect no body, /nolength
// ends only when the server closes, and /trickle sends its answer one byte at a time.
const std::vector<Answer>& Answers() {
  static const std::vector<Answer> answers = {
      {"/hello", 200, "hello"},
      {"/gzip", 200, "hello from gzip"},
      {"/zlib", 200, "hello from zlib"},
      {"/204", 204, ""},
      {"/304", 304, ""},
      {"/404", 404, "not found"},
      {"/nolength", 200, "until the end"},
      {"/trickle", 200, "slowly, byte by byte"},
  };
  return answers;
}

// scheme is the URL scheme, listener picks the server's listener, host is the name put in the URL,
// and an empty proxy fetches directly. The last HttpGet argument is the timeout in milliseconds.
// Each answer must parse without error.
void ExpectAnswers(const std::string& scheme, const std::string& listener, const std::string& host,
                   const std::string& proxy) {
  const nettest::TestServer& server = nettest::Environment::Server();
  for (const Answer& answer : Answers()) {
    SCOPED_TRACE(answer.path);
    FWHTTPMessage response;
    EXPECT_FALSE(
        response.Parse(HttpGet(server.Url(scheme, listener, answer.path, host), proxy, 128000, 5000)));
    EXPECT_EQ(response.StatusCode(), answer.status);
    EXPECT_EQ(response.DecodedBody(), answer.body);
  }
}

TEST(HttpGet, FetchesOverHttp) { ExpectAnswers("http", "http", "127.0.0.1", ""); }

TEST(HttpGet, FetchesOverHttps) { ExpectAnswers("https", "https", "localhost", ""); }

// The 100000-byte body must arrive whole over several reads. The same response object is reused,
// so each check depends on Parse replacing the earlier answer's fields.
TEST(HttpGet, FetchesLargeAndMultiPartAnswers) {
  const nettest::TestServer& server = nettest::Environment::Server();
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += static_cast<char>((i * 7) % 251);
  for (const char* scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    FWHTTPMessage response;
    response.Parse(HttpGet(server.Url(scheme, scheme, "/big"), "", 128000, 5000));
    EXPECT_EQ(response.body, expected);

    response.Parse(HttpGet(server.Url(scheme, scheme, "/cookies"), "", 128000, 5000));
    EXPECT_EQ(response.cookies, (FWHTTPMessage::CookieMap{{"a", "1"}, {"b", "2"}}));
    response.Parse(HttpGet(server.Url(scheme, scheme, "/continued"), "", 128000, 5000));
    EXPECT_EQ(response.Header("X-Long"), "first\r\n second");
  }
}

// /echo returns the request bytes as its body, so the exact request HttpGet sends can be compared:
// HTTP/1.0, the percent escape kept, and only Date, Host with the port, and User-Agent.
TEST(HttpGet, SendsTheRequestOfTheUpdateCheck) {
  const nettest::TestServer& server = nettest::Environment::Server();
  FWHTTPMessage response;
  response.Parse(HttpGet(server.Url("http", "http", "/echo?a=1&os=Linux%206.01"), "", 128000, 5000));
  const std::string request = response.body;
  FWHTTPMessage parsed;
  EXPECT_FALSE(parsed.Parse(request));
  EXPECT_EQ(parsed.startLine,
            (std::vector<std::string>{"GET", "/echo?a=1&os=Linux%206.01", "HTTP/1.0"}));
  const std::string host = "127.0.0.1:" + std::to_string(server.Port("http"));
  EXPECT_EQ(request, "GET /echo?a=1&os=Linux%206.01 HTTP/1.0\r\nDate: " + parsed.Header("Date") +
                         "\r\nHost: " + host + "\r\nUser-Agent: " + UserAgent() + "\r\n\r\n");
}

TEST(HttpGet, SendsTheServerNameOnlyForHostNames) {
  const nettest::TestServer& server = nettest::Environment::Server();
  FWHTTPMessage response;
  response.Parse(HttpGet(server.Url("https", "https", "/sni", "localhost"), "", 128000, 5000));
  EXPECT_EQ(response.body, "localhost");
  response.Parse(HttpGet(server.Url("https", "https", "/sni", "127.0.0.1"), "", 128000, 5000));
  EXPECT_EQ(response.body, "<none>");
}

// Each message names the failing call in parentheses. Bad headers give the header error, a body
// cut short gives a read error, and stalls, endless answers and a silent TLS listener all end in
// the timeout. Certificate failures are reported from SSL_connect.
TEST(HttpGet, FailuresNameTheirCause) {
  const nettest::TestServer& server = nettest::Environment::Server();
  struct Case {
    std::string url;
    std::string message;
  };
  const std::string timedOut = "(select) timed out waiting for peer";
  const std::string headerError = "protocol error: HTTP header error";
  const Case cases[] = {
      {server.Url("http", "http", "/badstatus"), headerError},
      {server.Url("http", "http", "/longline"), headerError},
      {server.Url("http", "http", "/shortbody"), "(read) connection closed by peer"},
      {server.Url("http", "http", "/stall"), timedOut},
      {server.Url("http", "http", "/stallbody"), timedOut},
      {server.Url("http", "http", "/endless"), timedOut},
      {server.Url("http", "http", "/manyheaders"), timedOut},
      {server.Url("https", "silent", "/"), timedOut},
      {server.Url("https", "https", "/stall", "localhost"), timedOut},
      {server.Url("https", "https", "/abrupt", "localhost"),
       "(SSL_read) error:0A000126:SSL routines::unexpected eof while reading"},
      {server.Url("https", "wronghost", "/hello", "localhost"),
       "(SSL_connect) certificate verify failed: hostname mismatch"},
      {server.Url("https", "selfsigned", "/hello", "localhost"),
       "(SSL_connect) certificate verify failed: self-signed certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Only the cases that wait for the timeout get a short one.
    const int timeout = c.message == timedOut ? 250 : 5000;
    EXPECT_EQ(ThrownMessage([&] { HttpGet(c.url, "", 128000, timeout); }), c.message);
  }
}

// When the connection ends inside the headers, HttpGet returns the bytes received instead of
// throwing. The /garbage answer holds a zero byte, hence the explicit length of 24.
TEST(HttpGet, AnswersCutShortInTheHeadersAsTheyArrived) {
  const nettest::TestServer& server = nettest::Environment::Server();
  struct Case {
    const char* path;
    std::string answer;
  };
  const Case cases[] = {
      {"/empty", ""},
      {"/closeheader", "HTTP/1.0 200 OK\r\nContent-Le"},
      {"/garbage", std::string("\x00\xff\xfe no line break at all", 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(HttpGet(server.Url("http", "http", c.path), "", 128000, 5000), c.answer);
  }
}

// The peer is never silent for long, so only the overall deadline ends this.
TEST(HttpGet, ATricklingAnswerRunsIntoTheDeadline) {
  const nettest::TestServer& server = nettest::Environment::Server();
  // The one-second limit must end the transfer even though bytes keep arriving, showing that the
  // timeout covers the whole transfer, not only silences.
  EXPECT_EQ(ThrownMessage([&] { HttpGet(server.Url("http", "http", "/drip"), "", 128000, 1000); }),
            "(select) timed out waiting for peer");
}

TEST(HttpGet, ARefusedConnectionIsReported) {
  // FreePort gives a port nobody listens on, so the connection is refused.
  const std::string url = "http://127.0.0.1:" + std::to_string(nettest::FreePort()) + "/";
  const std::string message = ThrownMessage([&] { HttpGet(url, "", 128000, 5000); });
  // The system reports the refusal at once or when the connection completes.
  EXPECT_TRUE(message == "(connecting) Connection refused" ||
              message == "(connect) Connection refused")
      << message;
}

// The local subclass exposes the size of the socket's protected input buffer. Once inputLimit is
// passed, the socket stops wanting reads, so Poll only waits and times out. The buffered size must
// land at no less than 1000 plus one kBufferSize and below 1000 plus two.
TEST(HttpGet, AnEndlessAnswerStaysWithinTheInputLimit) {
  struct Socket : FWHTTPClientSocket {
    size_t Buffered() const { return input.size(); }
  };
  const nettest::TestServer& server = nettest::Environment::Server();
  for (const char* path : {"/endless", "/manyheaders"}) {
    SCOPED_TRACE(path);
    Socket socket;
    socket.Open(server.Url("http", "http", path), "", false);
    socket.QueueOutput("GET " + std::string(path) + " HTTP/1.0\r\n\r\n");
    // The limit is set after the request is queued but before the first Poll reads anything.
    socket.inputLimit = 1000;
    EXPECT_EQ(ThrownMessage([&] {
                // The loop ends only through the exception from Poll, which ThrownMessage catches.
                for (;;) socket.Poll(300);
              }),
              "(select) timed out waiting for peer");
    EXPECT_FALSE(socket.WantsRead());
    EXPECT_GE(socket.Buffered(), 1000u + FWSocketBase::kBufferSize);
    EXPECT_LT(socket.Buffered(), 1000u + 2 * FWSocketBase::kBufferSize);
  }
}

// Records the codes a publisher sends.
class EventRecorder : public FWSubscriber {
 public:
  // Records each notification code in arrival order; the publisher argument is not needed.
  void Notify(const FWNotification& notification, FWPublisher*) override {
    codes.push_back(notification.GetCode());
  }
  std::vector<int> codes;
};

// Subscribing before Open catches the connected event. The order must be connected, then sent,
// then one or more received events, with the socket bound to the given local address.
TEST(FWHTTPClientSocket, BindsToTheLocalAddressAndPublishesProgress) {
  const nettest::TestServer& server = nettest::Environment::Server();
  EventRecorder events;
  FWHTTPClientSocket socket;
  Subscribe(&socket, &events);
  socket.localAddress = "127.0.0.1";
  socket.Open(server.Url("http", "http", "/hello"), "", false);
  socket.QueueOutput("GET /hello HTTP/1.0\r\n\r\n");
  while (!socket.IsComplete()) socket.Poll(5000);
  EXPECT_EQ(socket.TakeInput(), "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  ASSERT_GE(events.codes.size(), 3u);
  EXPECT_EQ(events.codes[0], FWBufferedSocket::kConnected);
  EXPECT_EQ(events.codes[1], FWBufferedSocket::kSent);
  for (size_t i = 2; i < events.codes.size(); ++i) {
    EXPECT_EQ(events.codes[i], FWBufferedSocket::kReceived);
  }
}

// Binding to "::1" for an IPv4 target fails in address lookup. After either failure the socket is
// Closed with handle -1, which lets the same object try Open again.
TEST(FWHTTPClientSocket, AFailedOpenLeavesTheSocketClosed) {
  const std::string port = std::to_string(nettest::FreePort());
  FWHTTPClientSocket socket;
  socket.localAddress = "::1";
  EXPECT_EQ(ThrownMessage([&] { socket.Open("http://127.0.0.1:" + port + "/", "", false); }),
            "(getaddrinfo 127.0.0.1:" + port + ") Valid name, no data record of requested type");
  EXPECT_EQ(socket.GetState(), FWSocketState::Closed);
  EXPECT_EQ(socket.GetHandle(), -1);

  socket.localAddress.clear();
  EXPECT_EQ(ThrownMessage([&] { socket.Open("http://127.0.0.1:" + port + "/", "", true); }),
            "(connect) Connection refused");
  EXPECT_EQ(socket.GetState(), FWSocketState::Closed);
  EXPECT_EQ(socket.GetHandle(), -1);
}

// ---- Through a proxy ----

class HttpGetThroughProxy : public nettest::ProxySuite {};

// ProxySuite supplies a running proxy whose address HttpGet is given.
TEST_F(HttpGetThroughProxy, HttpGoesThroughTheProxy) {
  ExpectAnswers("http", "http", "127.0.0.1", proxy->Address());
}

// HTTPS requests go through a CONNECT tunnel, and every answer must still match a direct fetch.
TEST_F(HttpGetThroughProxy, HttpsGoesThroughATunnel) {
  ExpectAnswers("https", "https", "localhost", proxy->Address());
}

// The certificate is checked against the origin's host name inside the tunnel, not against the
// proxy.
TEST_F(HttpGetThroughProxy, TheOriginIsVerifiedInsideTheTunnel) {
  const nettest::TestServer& server = nettest::Environment::Server();
  EXPECT_EQ(ThrownMessage([&] {
              HttpGet(server.Url("https", "wronghost", "/hello", "localhost"), proxy->Address(),
                      128000, 5000);
            }),
            "(SSL_connect) certificate verify failed: hostname mismatch");
}

// The test server stands in for a proxy here, to show what a proxy receives.
TEST(HttpGet, AProxyGetsTheAbsoluteUrl) {
  const nettest::TestServer& server = nettest::Environment::Server();
  const std::string origin = "http://u:p@origin.invalid:8080/echo?q=1";
  const std::string proxy = "127.0.0.1:" + std::to_string(server.Port("http"));
  FWHTTPMessage response;
  response.Parse(HttpGet(origin, proxy, 128000, 5000));
  FWHTTPMessage request;
  request.Parse(response.body);
  EXPECT_EQ(request.startLine,
            (std::vector<std::string>{"GET", "http://origin.invalid:8080/echo?q=1", "HTTP/1.0"}));
  EXPECT_EQ(request.Header("Host"), "origin.invalid:8080");
  EXPECT_EQ(request.Header("Authorization"), "Basic dTpw");
}

// A refused CONNECT reports the target host with the default port 443 and the proxy's status line.
// The second answer's reason phrase is printed with its control and non-ASCII bytes shown as '?'
// and cut to 64 printable characters.
TEST(HttpGet, ARefusedTunnelNamesTheProxysAnswer) {
  const nettest::TestServer& server = nettest::Environment::Server();
  const std::string proxy = "127.0.0.1:" + std::to_string(server.Port("http"));
  EXPECT_EQ(ThrownMessage([&] { HttpGet("https://origin.invalid/", proxy, 128000, 5000); }),
            "(CONNECT origin.invalid:443) 403 Forbidden");
  // A long reason with control and non-ASCII bytes: 64 printable characters.
  EXPECT_EQ(ThrownMessage([&] { HttpGet("https://odd.invalid/", proxy, 128000, 5000); }),
            "(CONNECT odd.invalid:443) 407 Go ?[31maway?[0m, caf?? " + std::string(40, 'x'));
}

}  // namespace
