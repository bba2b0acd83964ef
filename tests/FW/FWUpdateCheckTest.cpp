// The update check of FWVersion: the request URL, and whole checks against the
// loopback test server over HTTPS, directly and through tinyproxy, and two
// checks of one program at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FWException.h"
#include "FWURL.h"
#include "FWVersion.h"
#include "net/NetTestServer.h"

namespace {

// gtest calls the environment's SetUp before the first test and TearDown after the last, and takes
// ownership of the new object. The pointer is kept only so that this call runs during static
// initialization.
const auto* const netEnvironment = ::testing::AddGlobalTestEnvironment(new nettest::Environment);

// Generous: only the timeout test waits for it to pass.
constexpr int kTimeout = 5000;

// The product information of Tarnwick 1.0.1.2 whose update server is
// updateUrl.
std::unique_ptr<FWVersion> MakeVersion(const std::string& updateUrl,
                                       const std::string& fileName = "Tarnwick",
                                       const std::string& fileVersion = "1.0.1.2") {
  // Only three version fields are set, and nullptr is passed as the hook. UpdateURL is therefore
  // stored as a variable after construction.
  FWVersionData data;
  data.fileName = fileName;
  data.fileVersion = fileVersion;
  data.productName = "Tarnwick";
  auto version = std::make_unique<FWVersion>(data, nullptr);
  version->Value("UpdateURL") = updateUrl;
  return version;
}

// The FWException that action throws, if any.
template <typename Action>
std::optional<FWException> Thrown(Action action) {
  // The catch returns a copy of the FWException part of the caught object, so message, code and
  // file can be read after the try block. Other exception types propagate and fail the test.
  try {
    action();
  } catch (const FWException& e) {
    return e;
  }
  return std::nullopt;
}

template <typename Action>
std::string ThrownMessage(Action action) {
  const std::optional<FWException> thrown = Thrown(action);
  // The sentinel text lets a single EXPECT_EQ on the message also report the case where nothing
  // was thrown.
  return thrown ? thrown->GetMessage() : "(nothing thrown)";
}

// The test server's https listener, named by host name so that the
// certificate's name is checked and sent.
std::string UpdateUrl(const std::string& path) {
  return nettest::Environment::Server().Url("https", "https", path, "localhost");
}

// ---- BuildUpdateURL ----

TEST(FWVersion, BuildUpdateURLAddsTheProgramsParameters) {
  // Parameters come out sorted by name, days running is 0 for an object just built, and the blank
  // in the OS value is encoded as %20.
  const auto version = MakeVersion("https://update.invalid/data/tarnwick");
  version->Value("OSVersion") = "Windows 6.01";
  EXPECT_EQ(version->BuildUpdateURL(""),
            "https://update.invalid/data/tarnwick"
            "?application=Tarnwick&daysrunning=0&os=Windows%206.01&version=1.0.1.2");
}

TEST(FWVersion, BuildUpdateURLCountsTheDaysRunning) {
  const auto version = MakeVersion("https://update.invalid/v");
  version->Value("OSVersion") = "Linux 6.01";
  // A start time two days and one hour earlier gives daysrunning=2, so only whole days are
  // reported.
  version->SetStartTime(static_cast<int64_t>(std::time(nullptr)) - 2 * 86400 - 3600);
  EXPECT_EQ(version->BuildUpdateURL(""),
            "https://update.invalid/v"
            "?application=Tarnwick&daysrunning=2&os=Linux%206.01&version=1.0.1.2");
}

TEST(FWVersion, BuildUpdateURLKeepsTheUpdateURLsParameters) {
  struct Case {
    const char* name;
    std::string updateUrl;
    std::string suffix;
    std::string expected;
  };
  const std::string ours = "application=Tarnwick&daysrunning=0&os=Windows%206.01";
  // Parameters already in the update URL merge with the program's own and are sorted byte-wise as
  // one set. In the second case "OS", "Z" and "_" sort before lower-case "application". The URL's
  // "version=0.9" gives way to the program's version, and its "os" is replaced in the first case.
  const Case cases[] = {
      {"others kept, os replaced", "https://u.invalid/v?ref=a%20b&os=Windows%20XP&zeta=1", "",
       "https://u.invalid/v?" + ours + "&ref=a%20b&version=1.0.1.2&zeta=1"},
      {"names in byte-wise order", "https://u.invalid/v?Z=1&OS=x&_=2&version=0.9", "",
       "https://u.invalid/v?OS=x&Z=1&_=2&" + ours + "&version=1.0.1.2"},
      {"values decoded and encoded again", "https://u.invalid/v?q=a+b&r=%7e%41", "",
       "https://u.invalid/v?" + ours + "&q=a%20b&r=~A&version=1.0.1.2"},
      {"suffix after the query", "https://u.invalid/v", "&beta=1",
       "https://u.invalid/v?" + ours + "&version=1.0.1.2&beta=1"},
      {"authority kept, fragment dropped", "https://u:p@u.invalid:8443/v#top", "",
       "https://u:p@u.invalid:8443/v?" + ours + "&version=1.0.1.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto version = MakeVersion(c.updateUrl);
    version->Value("OSVersion") = "Windows 6.01";
    EXPECT_EQ(version->BuildUpdateURL(c.suffix), c.expected);
  }
}

TEST(FWVersion, BuildUpdateURLEncodesTheVariables) {
  const auto version = MakeVersion("https://u.invalid/v", "Tarn wick&Co", "1.0+beta");
  EXPECT_EQ(version->BuildUpdateURL(""),
            "https://u.invalid/v?application=Tarn%20wick%26Co&daysrunning=0&os=" +
                FWURL::EncodeComponent(FWVersion::OperatingSystemName()) + "&version=1.0%2bbeta");
}

// ---- RunUpdateCheck against the test server ----

TEST(FWVersion, RunUpdateCheckComparesTheVersionsByteWise) {
  struct Case {
    const char* path;
    bool newer;
    std::string serverVersion;
    std::string text;
  };
  const Case cases[] = {
      {"/update/newer", true, "1.0.1.3",
       R"(<html><body><a href="https://example.invalid/">New</a></body></html>)"},
      {"/update/same", false, "1.0.1.2", "x"},
      {"/update/tenth", false, "1.0.1.10", "x"},  // 1.0.1.10 orders before 1.0.1.2
      {"/update/longer", true, "1.0.1.2.1", "longer"},
      {"/update/shorter", false, "1.0.1", "shorter"},
      {"/update/gzip", true, "1.0.1.3", "<html>packed</html>"},
      {"/update/nolength", true, "1.0.1.3", "until the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto version = MakeVersion(UpdateUrl(c.path));
    // No suffix and no proxy address are passed here; the proxy tests below pass one.
    const FWUpdateAnswer answer = version->RunUpdateCheck("", "", kTimeout);
    EXPECT_EQ(answer.newer, c.newer);
    EXPECT_EQ(answer.version, c.serverVersion);
    EXPECT_EQ(answer.text, c.text);
  }
}

TEST(FWVersion, RunUpdateCheckRequestsTheUpdateURL) {
  // The echo path's answer text is expected to be the request line it received. It shows the
  // suffix "&beta=1" placed after the sorted parameters, in an HTTP/1.0 request.
  const auto version = MakeVersion(UpdateUrl("/update/echo"));
  const FWUpdateAnswer answer = version->RunUpdateCheck("&beta=1", "", kTimeout);
  EXPECT_TRUE(answer.newer);
  EXPECT_EQ(answer.text, "GET /update/echo?application=Tarnwick&daysrunning=0&os=" +
                             FWURL::EncodeComponent(FWVersion::OperatingSystemName()) +
                             "&version=1.0.1.2&beta=1 HTTP/1.0");
}

TEST(FWVersion, RunUpdateCheckRejectsUnusableAnswers) {
  struct Case {
    const char* path;
    std::string message;
  };
  // Every failure here is an FWException with the protocol-error code and FWVersion.cpp as its
  // file. The message is the server's status reason, a header or encoding complaint, or this
  // generic text when the reply cannot be used.
  const std::string failed = "protocol error: update check failed";
  const Case cases[] = {
      {"/404", "protocol error: Not Found"},
      {"/update/300", "protocol error: Multiple Choices"},
      {"/update/moved", "protocol error: Moved Permanently"},  // redirections are not followed
      {"/update/nocolon", failed},
      {"/update/empty", failed},
      {"/update/deflate", failed},    // an encoding that cannot be decoded
      {"/update/nothing", failed},    // the connection ends before any byte
      {"/update/cutheader", failed},  // the connection ends inside the headers
      {"/update/negative", "protocol error: Fine"},
      {"/update/notanumber", "protocol error: HTTP header error"},
      {"/update/chunked", "protocol error: unsupported Transfer-Encoding: chunked"},
      {"/update/oddreason", "protocol error: Busy?? " + std::string(57, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto version = MakeVersion(UpdateUrl(c.path));
    const std::optional<FWException> thrown =
        Thrown([&] { version->RunUpdateCheck("", "", kTimeout); });
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->GetMessage(), c.message);
    EXPECT_EQ(thrown->GetNotification().GetCode(), kFWEProtocolError);
    EXPECT_EQ(thrown->GetFile(), "src\\FWVersion.cpp");
  }
}

TEST(FWVersion, RunUpdateCheckPassesConnectionFailuresOn) {
  const nettest::TestServer& server = nettest::Environment::Server();
  // A timeout of 250 instead of kTimeout keeps this case short. The expected message is the
  // connection layer's own, passed on unchanged rather than rewritten as a protocol error.
  const auto silent = MakeVersion(server.Url("https", "silent", "/update/newer"));
  EXPECT_EQ(ThrownMessage([&] { silent->RunUpdateCheck("", "", 250); }),
            "(select) timed out waiting for peer");
  // The URL names "localhost", and the wronghost listener is expected to fail the hostname check
  // during the TLS handshake.
  const auto wrongHost =
      MakeVersion(server.Url("https", "wronghost", "/update/newer", "localhost"));
  EXPECT_EQ(ThrownMessage([&] { wrongHost->RunUpdateCheck("", "", kTimeout); }),
            "(SSL_connect) certificate verify failed: hostname mismatch");
}

// ---- Checks at once ----

TEST(FWVersion, ChecksAtOnceKeepTheirOwnAnswers) {
  // One product information for both, as in the program (a replaced check
  // goes on beside the new one); the echo tells each check's request from
  // the other's.
  const auto version = MakeVersion(UpdateUrl("/update/echo"));
  // Each thread writes only its own slot, chosen by its copied i, so the arrays need no lock.
  // Joining before the checks makes those writes visible to this thread.
  FWUpdateAnswer answers[2];
  std::string failures[2];
  std::vector<std::thread> checks;
  for (int i = 0; i < 2; ++i) {
    checks.emplace_back([&, i] {
      failures[i] = ThrownMessage([&] {
        // The distinct suffix makes each echoed request line show which check produced the answer.
        answers[i] = version->RunUpdateCheck("&check=" + std::to_string(i), "", kTimeout);
      });
    });
  }
  for (std::thread& check : checks) check.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(failures[i], "(nothing thrown)");
    EXPECT_THAT(answers[i].text, testing::EndsWith("&check=" + std::to_string(i) + " HTTP/1.0"));
  }
}

// ---- Through tinyproxy ----

class FWVersionThroughProxy : public nettest::ProxySuite {};

// Through the proxy, the newer and same paths must give the same answers as the direct checks.
TEST_F(FWVersionThroughProxy, HttpsGoesThroughATunnel) {
  const auto newer = MakeVersion(UpdateUrl("/update/newer"));
  const FWUpdateAnswer newerAnswer = newer->RunUpdateCheck("", proxy->Address(), kTimeout);
  EXPECT_TRUE(newerAnswer.newer);
  EXPECT_EQ(newerAnswer.text,
            R"(<html><body><a href="https://example.invalid/">New</a></body></html>)");

  const auto same = MakeVersion(UpdateUrl("/update/same"));
  const FWUpdateAnswer sameAnswer = same->RunUpdateCheck("", proxy->Address(), kTimeout);
  EXPECT_FALSE(sameAnswer.newer);
  EXPECT_EQ(sameAnswer.text, "x");
}

// The hostname mismatch is still reported by SSL_connect through the proxy. This shows the
// certificate is checked against the update server inside the tunnel, not at the proxy.
TEST_F(FWVersionThroughProxy, TheUpdateServerIsVerifiedInsideTheTunnel) {
  const nettest::TestServer& server = nettest::Environment::Server();
  const auto version = MakeVersion(server.Url("https", "wronghost", "/update/newer", "localhost"));
  EXPECT_EQ(ThrownMessage([&] { version->RunUpdateCheck("", proxy->Address(), kTimeout); }),
            "(SSL_connect) certificate verify failed: hostname mismatch");
}

TEST_F(FWVersionThroughProxy, ErrorsOfTheUpdateServerComeThrough) {
  // The server's 404 reason text is expected to reach the caller unchanged through the proxy.
  const auto version = MakeVersion(UpdateUrl("/404"));
  EXPECT_EQ(ThrownMessage([&] { version->RunUpdateCheck("", proxy->Address(), kTimeout); }),
            "protocol error: Not Found");
}

}  // namespace
