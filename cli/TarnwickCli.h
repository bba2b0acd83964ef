#pragma once
// The command-line companion: the list processing of the GUI for scripts and
// big lists. RunTarnwickCli is the whole program behind main(), so tests run
// it in-process.

#include <iosfwd>
#include <string>
#include <vector>

// Exit statuses.
constexpr int kCliSuccess = 0;
// LIST unreadable, OUT unwritable, or the offline check cannot run here.
constexpr int kCliFileError = 1;
constexpr int kCliUsageError = 2;

// arguments excludes the program name; in is the standard input, read for the
// list "-".
int RunTarnwickCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                   std::ostream& err);
