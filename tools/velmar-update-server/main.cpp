// The demo update server as a program: ./run.sh and the download benchmark start it.
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "DemoUpdateServer.h"

namespace {

// Printed to stdout on --help, and to stderr with exit status 2 for bad arguments.
constexpr const char* kUsage =
    "usage: velmar-update-server [--port N] [--archives DIR] [--url-file FILE]\n"
    "                            [--installer-date DD.MM.YYYY] [--bench-archive-mb N]\n"
    "                            [--tls-cert FILE --tls-key FILE] [--drop-after BYTES] [--no-ranges]\n"
    "Serves the demo update index and archives on 127.0.0.1 until SIGINT or SIGTERM.\n"
    "--port 0 (the default) takes a free port; the base URL is printed and written to --url-file.\n"
    "--drop-after closes every archive transfer after that many bytes, so that resuming can be\n"
    "watched; --no-ranges answers every archive request with the whole file.\n";
constexpr std::uint64_t kBytesPerMegabyte = 1024 * 1024;

struct Arguments {
  int port = 0;
  std::string archives;
  std::string urlFile;
  std::string installerDate;
  velmar::demo::DemoServerOptions options;
};

// Every option except --help and --no-ranges takes the next argument as its value. A missing value
// or an unknown option gives false, and a number that stoi or stoull cannot read throws, which
// main catches as a usage error.
bool parse(int argc, char* argv[], Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (option == "--no-ranges") {
      arguments.options.honourRanges = false;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (option == "--port") {
      arguments.port = std::stoi(value);
    } else if (option == "--archives") {
      arguments.archives = value;
    } else if (option == "--url-file") {
      arguments.urlFile = value;
    } else if (option == "--installer-date") {
      arguments.installerDate = value;
    } else if (option == "--bench-archive-mb") {
      // "--bench-archive-mb 3" gives 3 * 1048576 = 3145728 bytes.
      arguments.options.benchArchiveBytes = std::stoull(value) * kBytesPerMegabyte;
    } else if (option == "--tls-cert") {
      arguments.options.tlsCertificate = value;
    } else if (option == "--tls-key") {
      arguments.options.tlsKey = value;
    } else if (option == "--drop-after") {
      arguments.options.dropAfterBytes = std::stoull(value);
    } else {
      return false;
    }
  }
  return true;
}

// Blocks the stop signals, so that only the wait below receives them.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Called in main before the server exists, so every thread the server starts inherits the block
  // and sigwait in main is the one that takes the signal.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char* argv[]) {
  Arguments arguments;
  try {
    if (!parse(argc, argv, arguments)) {
      std::cerr << kUsage;
      return 2;
    }
  } catch (const std::exception&) {
    std::cerr << kUsage;
    return 2;
  }
  const sigset_t signals = stopSignals();
  // Without --archives the archives go to a fresh temporary folder, removed again before exit.
  bool scratch = arguments.archives.empty();
  if (scratch) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-demo-archives.XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds the created folder's
    // path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "velmar-update-server: cannot create a folder for the archives: " << std::strerror(errno) << "\n";
      return 1;
    }
    arguments.archives = pattern;
  }
  arguments.options.archiveFolder = arguments.archives;
  int status = 0;
  {
    velmar::demo::DemoUpdateServer server(arguments.options);
    if (!server.Start(arguments.port)) {
      std::cerr << "velmar-update-server: " << server.ErrorMessage() << "\n";
      status = 1;
    } else {
      if (!arguments.installerDate.empty()) server.Index().Set("version47", arguments.installerDate);
      std::cout << server.BaseUrl() << std::endl;
      // Renamed into place, so a reader never sees half a line.
      if (!arguments.urlFile.empty()) {
        // The temporary stream is destroyed, and so its file flushed and closed, at the end of
        // this statement, before the rename.
        std::ofstream(arguments.urlFile + ".tmp") << server.BaseUrl() << "\n";
        std::filesystem::rename(arguments.urlFile + ".tmp", arguments.urlFile);
      }
      int received = 0;
      // Waits here until SIGINT or SIGTERM, then leaves with status 0. Status 1 means the server
      // could not start, and 2 means bad arguments.
      sigwait(&signals, &received);
    }
  }
  if (scratch) std::filesystem::remove_all(arguments.archives);
  return status;
}
