// Running velmar-zip and shell scripts as child processes, describing folder trees, and a sandbox folder per test.
#include "tools/CliTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/ZipFixture.h"

namespace velmar::cli::test {

namespace fs = std::filesystem;

namespace {

// A temporary file for one output stream of a child process.
class CaptureFile {
 public:
  // mkstemp replaces the XXXXXX in place, so the pattern string afterwards holds the path of the
  // file it opened.
  CaptureFile() {
    std::string pattern = "/tmp/velmar-cli-capture-XXXXXX";
    mFd = ::mkstemp(pattern.data());
    mPath = pattern;
  }
  ~CaptureFile() {
    if (mFd >= 0) ::close(mFd);
    ::unlink(mPath.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int fd() const { return mFd; }
  // Reads by path rather than through the descriptor, so it sees everything the child wrote
  // through its copy of that descriptor.
  std::string contents() const {
    std::ifstream in(mPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  int mFd = -1;
  std::string mPath;
};

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingFolder) {
  CaptureFile out;
  CaptureFile err;
  std::vector<char*> args;
  // The pointers point into the strings of argv, which stay alive for the whole call, including
  // the child's exec.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // stdin comes from /dev/null, so a child that reads input sees end of file and does not wait
    // on the terminal.
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(out.fd(), STDOUT_FILENO);
    ::dup2(err.fd(), STDERR_FILENO);
    // 126 for a folder it cannot enter and 127 for a program it cannot run, the codes a shell
    // uses; the parent cannot tell them from the program's own exit codes.
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ProcessResult result;
  int status = 0;
  // exitCode stays at ProcessResult's default if the fork or the wait fails or if the child ends
  // by a signal.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  // Read only after the wait, so the files hold all the child's output.
  result.out = out.contents();
  result.err = err.contents();
  return result;
}

ProcessResult runVelmarZip(const std::vector<std::string>& args, const std::string& workingFolder) {
  std::vector<std::string> argv{VELMAR_ZIP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, workingFolder);
}

ProcessResult runShell(const std::string& script, const std::vector<std::string>& args,
                       const std::string& workingFolder) {
  // "sh" becomes $0, so the caller's args are $1 and onward in the script.
  std::vector<std::string> argv{"/bin/sh", "-c", script, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, workingFolder);
}

// Returns one line per item under root, sorted so the order does not depend on the file system.
// symlink_status describes links themselves, never their targets. Modes print as four octal
// digits. Files give their size and CRC-32, for example "F a.txt 0644 6 <crc>".
std::string describeTree(const std::string& root) {
  std::vector<std::string> lines;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(item.path(), root).string();
    const fs::file_status status = item.symlink_status();
    std::array<char, 16> mode{};
    std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(status.permissions()) & 07777);
    if (fs::is_symlink(status)) {
      lines.push_back("L " + relative + " -> " + fs::read_symlink(item.path()).string());
    } else if (fs::is_directory(status)) {
      lines.push_back("D " + relative + " " + mode.data());
    } else {
      const std::string bytes = readFile(item.path().string());
      lines.push_back("F " + relative + " " + mode.data() + " " + std::to_string(bytes.size()) + " " +
                      std::to_string(velmar::testing::crc32Of(bytes)));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void SandboxTest::SetUp() {
  std::string pattern = "/tmp/velmar-cli-XXXXXX";
  // ASSERT in SetUp stops the test before its body runs when no sandbox could be made.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  mRoot = pattern;
}

void SandboxTest::TearDown() {
  std::error_code ignored;
  // Errors are ignored, so a sandbox that cannot be removed fully does not fail the test in
  // teardown.
  fs::remove_all(mRoot, ignored);
}

std::string SandboxTest::writeFile(const std::string& relative, const std::string& bytes) const {
  // Creates missing parent folders first, so a nested path such as "src/sub/b.txt" works in a
  // fresh sandbox.
  fs::create_directories(fs::path(path(relative)).parent_path());
  std::ofstream(path(relative), std::ios::binary) << bytes;
  return path(relative);
}

std::string SandboxTest::makeFolder(const std::string& relative) const {
  fs::create_directories(path(relative));
  return path(relative);
}

std::string readFile(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmar::cli::test
