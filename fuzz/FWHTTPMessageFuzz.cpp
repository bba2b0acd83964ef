// Fuzz target for HTTP message parsing: any bytes must parse as a whole text
// (FWHTTPMessage::Parse) and, arriving in pieces, through the HTTP socket's
// header parsing, without a crash, an out-of-bounds read or unbounded growth;
// a message the socket finds complete must end exactly where its headers say.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FWException.h"
#include "FWHTTPSocket.h"

namespace {

// A client socket without a connection whose input the fuzzer supplies.
class FedSocket : public FWHTTPClientSocket {
 public:
  explicit FedSocket(uint32_t lineLimit) {
    SetState(FWSocketState::Connected);
    httpMessage.lineLimit = lineLimit;
  }
  void Feed(std::string_view data) {
    input.append(data);
    OnReceived(data.size());
  }
  void End() { SetState(FWSocketState::PeerClosed); }
};

void ParseWhole(std::string_view text) {
  FWHTTPMessage message;
  const bool failed = message.Parse(text);
  if (!failed && !message.startLine.empty() && message.startLine.size() != 3) __builtin_trap();
  if (message.body.size() > text.size()) __builtin_trap();
  message.StatusCode();
  message.NoBodyExpected();
  message.DecodedBody();
  message.CookieHeader();
}

// Feeds text in pieces of the given size and takes every message that
// completes, as a keep-alive client would.
void ParseInPieces(std::string_view text, size_t piece, uint32_t lineLimit) {
  FedSocket socket(lineLimit);
  socket.throwOnPeerClose = false;
  try {
    for (size_t at = 0; at <= text.size(); at += piece) {
      if (at < text.size()) {
        socket.Feed(text.substr(at, piece));
      } else {
        socket.End();
      }
      while (socket.IsComplete() && socket.GetState() == FWSocketState::Connected) {
        const uint64_t end = socket.GetContentEnd();
        if (socket.TakeInput().size() != end) __builtin_trap();
        socket.NextResponse(true);
      }
    }
    socket.TakeInput();
  } catch (const FWException&) {
    // Malformed headers are reported, never crashed on.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseWhole(text);
  // The first byte chooses the piece size and a line limit small enough to reach.
  const uint8_t choice = size > 0 ? data[0] : 0;
  ParseInPieces(text, choice % 32 + 1, choice & 0x80 ? 64 : FWHTTPSocket::kLineLimit);
  return 0;
}
