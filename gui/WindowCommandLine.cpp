/*
 * Parses the desktop program's arguments in one pass. The result is an action, the list path and,
 * on failure, the problem text that main prints above kWindowUsage.
 */
#include "WindowCommandLine.h"

const char* const kWindowUsage =
    "usage: tarnwick [LIST]\n"
    "       tarnwick --help | --version\n"
    "\n"
    "Opens the phone number list LIST, when given, as Check List does.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the versions of the program and its libraries and exit\n"
    "  --         the next argument is LIST, even when it begins with -\n";

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments) {
  WindowCommandLine line;
  // Returns the line filled so far, marked as a usage error; a list name seen earlier stays in it.
  auto fail = [&line](std::string problem) {
    line.action = WindowCommandLine::Action::UsageError;
    line.problem = std::move(problem);
    return line;
  };
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    // A lone - is not an option and becomes the list's name, and after -- nothing is an option:
    // for example, -- -x opens the list -x.
    const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (option && argument == "--") {
      optionsEnded = true;
    } else if (option && (argument == "--help" || argument == "-h")) {
      // --help and --version must be the only argument: --help LIST is a usage error, whatever the
      // order.
      if (arguments.size() != 1) return fail(argument + " takes no other arguments");
      line.action = WindowCommandLine::Action::Help;
    } else if (option && argument == "--version") {
      if (arguments.size() != 1) return fail(argument + " takes no other arguments");
      line.action = WindowCommandLine::Action::Version;
    } else if (option) {
      return fail("unknown option " + argument);
    } else if (argument.empty()) {
      return fail("the list's name is empty");
    } else if (!line.list.empty()) {
      return fail("only one list can be opened");
    } else {
      line.list = argument;
    }
  }
  return line;
}
