#pragma once
// Runs part of a test as an unprivileged user. The tests run as root, and
// root ignores permission bits: a file nobody may read is read all the same.
// RunAsNobody runs the body in a child process that has dropped to the user
// nobody, where the bits apply as they do for any user, and hands the text
// the body answers back to the test.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace FWFileTestSupport {

constexpr uid_t kNobody = 65534;

// The body's text, or a text beginning "child failed" when the child could
// not drop its privileges or did not finish. Without root the child runs as
// the current user, for whom the bits apply already.
inline std::string RunAsNobody(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return "child failed: no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string text = "child failed: cannot become nobody";
    if (geteuid() != 0 ||
        (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)) {
      try {
        text = body();
      } catch (...) {
        text = "child failed: exception";
      }
    }
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t result = write(channel[1], text.data() + sent, text.size() - sent);
      if (result <= 0) _exit(1);
      sent += static_cast<size_t>(result);
    }
    // No exit handlers: they belong to the test process.
    _exit(0);
  }
  close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "child failed: status " + std::to_string(status);
  }
  return text;
}

}  // namespace FWFileTestSupport
