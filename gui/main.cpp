// tarnwick: the desktop program.
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FWVersion.h"
#include "MainWindow.h"
#include "ValidatorProductInformation.h"
#include "WindowCommandLine.h"
#include "wxGUIApplication.h"
#include "wxUpdateCheck.h"

namespace {

int NoDesktop() {
  std::fputs(
      "tarnwick: the window needs a desktop session (no display found); "
      "tarnwick-cli works without one.\n",
      stderr);
  return 1;
}

// wxWidgets' own start, run and exit sequence, with a plain answer when
// there is no display to open. The toolkit sees only the program's name: the
// command line is the program's own.
int RunApplication(char* program) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    return NoDesktop();
  }
  wxApp::SetInstance(new wxGUIApplication);
  bool started;
  {
    wxLogNull quiet;  // the toolkit's own complaint would repeat ours
    int argc = 1;
    char* argv[] = {program, nullptr};
    started = wxEntryStart(argc, argv);
  }
  if (!started) return NoDesktop();
  struct Cleanup {
    ~Cleanup() { wxEntryCleanup(); }
  } cleanup;
  if (!wxTheApp->CallOnInit()) return 1;
  const int result = wxTheApp->OnRun();
  wxTheApp->OnExit();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  FWVersion::SetProductHook(&AddProductInformation);
  const WindowCommandLine line =
      ParseWindowCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case WindowCommandLine::Action::Help:
      std::fputs(kWindowUsage, stdout);
      return 0;
    case WindowCommandLine::Action::Version:
      std::fputs(VersionLines().c_str(), stdout);
      return 0;
    case WindowCommandLine::Action::UsageError:
      std::fprintf(stderr, "tarnwick: %s\n\n%s", line.problem.c_str(), kWindowUsage);
      return 2;
    case WindowCommandLine::Action::Run:
      break;
  }
  // The program changes its folder while it starts: the list's path is
  // made absolute first, as the shell reads it.
  if (!line.list.empty()) {
    OpenListAtStart(std::filesystem::absolute(line.list).lexically_normal().string());
  }
  const int result = RunApplication(argv[0]);
  // An update check that still waits for the network uses objects that the
  // normal exit would destroy under it: leave without running them down.
  if (wxUpdateCheckThread::RunningCount() > 0) {
    std::fflush(nullptr);
    _exit(result);
  }
  return result;
}
