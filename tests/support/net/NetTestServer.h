#pragma once
// Loopback servers for the network tests, each a child process that the tests
// start and stop, on ports chosen at run time; only 127.0.0.1 and ::1 are used.
//
//   TestServer  net_test_server.py beside this file: HTTP and HTTPS answers,
//               good and misbehaving, with certificates from a test
//               certificate authority that it generates with openssl
//   Proxy       a tinyproxy with a generated configuration
//
// nettest::Environment (register it in each test program) points OpenSSL's
// trust store at a temporary directory before the socket layer creates its
// TLS context: SSL_CERT_FILE names no file and SSL_CERT_DIR an empty folder,
// which OpenSSL reads on demand. Server() starts the test server on first use
// and links its authority into that folder, so only the tests that talk to it
// pay for its start; the environment stops it after the last test.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace nettest {

// A temporary directory, removed with its contents on destruction.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-net-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string operator/(const std::string& name) const { return path + "/" + name; }

  std::string path;
};

// A child process with its standard input and output on pipes. Stopping it
// closes its input, then terminates it.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& arguments) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int status = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input = toChild[1];
    output = fdopen(fromChild[0], "r");
    if (status != 0) {
      pid = -1;
      throw std::runtime_error("cannot start " + arguments[0]);
    }
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its output without the line break; empty at the end.
  std::string ReadLine() {
    std::string line;
    for (int c; (c = std::fgetc(output)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }

  void Stop() {
    if (input >= 0) close(input);
    input = -1;
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
    if (output != nullptr) std::fclose(output);
    output = nullptr;
  }

 private:
  pid_t pid = -1;
  int input = -1;
  FILE* output = nullptr;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
inline int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// Whether something accepts connections on 127.0.0.1:port within the limit.
inline bool WaitForPort(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool accepted = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    if (accepted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

class TestServer {
 public:
  // Generates the certificates into directory and starts listening.
  explicit TestServer(const std::string& directory)
      : process({Python(), "-S", "-E", TARNWICK_SOURCE_DIR "/tests/support/net/net_test_server.py",
                 directory}) {
    for (std::string line; !(line = process.ReadLine()).empty() && line != "ready";) {
      const size_t blank = line.find(' ');
      if (line.compare(0, blank, "ca") == 0) {
        caFile = line.substr(blank + 1);
      } else {
        ports[line.substr(0, blank)] = std::stoi(line.substr(blank + 1));
      }
    }
    if (caFile.empty()) throw std::runtime_error("the test server did not start");
  }

  // The system's interpreter when there is one: it starts fastest.
  static std::string Python() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  }

  // The port of a listener: http, https, wronghost, selfsigned, tls11, cnonly,
  // wrongip, silent.
  int Port(const std::string& listener) const { return ports.at(listener); }

  // scheme://host:port(listener)path
  std::string Url(const std::string& scheme, const std::string& listener, const std::string& path,
                  const std::string& host = "127.0.0.1") const {
    return scheme + "://" + host + ":" + std::to_string(Port(listener)) + path;
  }

  std::string caFile;

 private:
  ChildProcess process;
  std::map<std::string, int> ports;
};

// A tinyproxy on 127.0.0.1 that lets loopback clients reach any port.
class Proxy {
 public:
  explicit Proxy(const std::string& directory) : port(FreePort()), process(Start(directory, port)) {
    if (!WaitForPort(port, std::chrono::seconds(10))) {
      throw std::runtime_error("tinyproxy did not start");
    }
  }

  // host:port
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

 private:
  static std::vector<std::string> Start(const std::string& directory, int port) {
    const std::string config = directory + "/tinyproxy.conf";
    std::ofstream(config) << "Port " << port << "\n"
                          << "Listen 127.0.0.1\n"
                          << "Timeout 30\n"
                          << "MaxClients 20\n"
                          << "Allow 127.0.0.1\n"
                          << "LogLevel Error\n"
                          << "LogFile \"" << directory << "/tinyproxy.log\"\n";
    return {"tinyproxy", "-d", "-c", config};
  }

  int port;
  ChildProcess process;
};

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    directory = std::make_unique<TempDirectory>();
    std::filesystem::create_directory(*directory / "trust");
    setenv("SSL_CERT_FILE", (*directory / "no-such-file.pem").c_str(), 1);
    setenv("SSL_CERT_DIR", (*directory / "trust").c_str(), 1);
    current = this;
  }

  void TearDown() override {
    current = nullptr;
    server.reset();
    directory.reset();
  }

  // The test server, started on first use; its authority is trusted.
  static TestServer& Server() {
    Environment& environment = *current;
    if (!environment.server) {
      std::filesystem::create_directory(*environment.directory / "certs");
      environment.server = std::make_unique<TestServer>(*environment.directory / "certs");
      environment.Trust(environment.server->caFile);
    }
    return *environment.server;
  }

  // This program's temporary directory.
  static std::string Directory() { return current->directory->path; }

 private:
  // Links a CA certificate into the trust folder under its subject hash.
  void Trust(const std::string& caFile) {
    FILE* file = std::fopen(caFile.c_str(), "r");
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate));
    X509_free(certificate);
    std::filesystem::create_symlink(caFile, *directory / ("trust/" + std::string(name)));
  }

  static inline Environment* current = nullptr;
  std::unique_ptr<TempDirectory> directory;
  std::unique_ptr<TestServer> server;
};

// A test suite sharing one tinyproxy, started once for the suite.
class ProxySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory = std::make_unique<TempDirectory>();
    proxy = std::make_unique<Proxy>(directory->path);
  }
  static void TearDownTestSuite() {
    proxy.reset();
    directory.reset();
  }

  static inline std::unique_ptr<TempDirectory> directory;
  static inline std::unique_ptr<Proxy> proxy;
};

}  // namespace nettest
