// velmar-zip: the command-line face of the Velmar ZIP package.
#include <cstring>
#include <iostream>

namespace {

constexpr const char* kUsage =
    "usage: velmar-zip --help\n"
    "\n"
    "Command-line access to the Velmar ZIP package for scripts, tests and benchmarks.\n"
    "Archive commands (list, test, extract, add, ...) arrive with the ZIP package.\n"
    "\n"
    "Exit codes: 0 success, 1 the operation failed, 2 usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}
