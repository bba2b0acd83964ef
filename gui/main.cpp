// tarnwick: the desktop program.
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#include "FWVersion.h"
#include "ValidatorProductInformation.h"
#include "wxGUIApplication.h"
#include "wxUpdateCheck.h"

namespace {

int NoDesktop() {
  std::fputs("tarnwick: the window needs a desktop session (no display found); "
             "tarnwick-cli works without one.\n", stderr);
  return 1;
}

// wxWidgets' own start, run and exit sequence, with a plain answer when
// there is no display to open.
int RunApplication(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    return NoDesktop();
  }
  wxApp::SetInstance(new wxGUIApplication);
  bool started;
  {
    wxLogNull quiet;  // the toolkit's own complaint would repeat ours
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
  const int result = RunApplication(argc, argv);
  // An update check that still waits for the network uses objects that the
  // normal exit would destroy under it: leave without running them down.
  if (wxUpdateCheckThread::RunningCount() > 0) {
    std::fflush(nullptr);
    _exit(result);
  }
  return result;
}
