#pragma once
// The desktop program's command line: tarnwick [--help | --version] [--] [LIST].
// Taken apart before any window or display is needed, so that --help and
// --version work anywhere.

#include <string>
#include <vector>

struct WindowCommandLine {
  enum class Action { Run, Help, Version, UsageError };

  Action action = Action::Run;
  std::string list;     // the list to open at start; empty for none
  std::string problem;  // what is wrong with a command line of UsageError
};

// The usage text of --help, also shown after a usage error.
extern const char* const kWindowUsage;

// arguments: the command line without the program's name.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);
