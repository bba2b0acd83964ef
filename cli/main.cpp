/*
 * Passes the arguments after the program name and the standard streams to RunTarnwickCli, exiting
 * with its status.
 */
#include <iostream>

#include "TarnwickCli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = RunTarnwickCli(arguments, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
