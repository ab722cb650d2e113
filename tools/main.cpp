// rtffilter: the command-line host of the filter, for people, tests and benchmarks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

// Goes to standard error, so that output piped from a command never contains it.
void Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  rtffilter import IN.rtf -o OUT.hdoc [--source block|file|text] [--io-version N]\n"
               "                  [--options] [--options-version N] [--option-bits HEX] [--title]\n"
               "  rtffilter export IN.hdoc [-o OUT.rtf] [--memory|--file]\n"
               "  rtffilter roundtrip IN.rtf [-o OUT.rtf]\n"
               "  rtffilter dump IN.hdoc|IN.rtf [--json]\n"
               "  rtffilter info\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before args is built: with argc at 1, argv + 2 would lie past argv + argc.
  if (argc < 2) {
    Usage();
    return 64;
  }
  // Holds only what follows the command name: "rtffilter export a -o b" gives a, -o and b. The
  // command's return value becomes the exit status.
  std::vector<std::string> args(argv + 2, argv + argc);
  std::string command = argv[1];
  if (command == "import") return RunImportCommand(args);
  if (command == "export") return RunExportCommand(args);
  if (command == "roundtrip") return RunRoundtripCommand(args);
  if (command == "dump") return RunDumpCommand(args);
  if (command == "info") return RunInfoCommand(args);
  Usage();
  return 64;
}
