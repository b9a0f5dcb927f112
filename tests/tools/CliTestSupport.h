#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::cli::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] (searched in PATH) in workingFolder with stdin from /dev/null
// and collects what it wrote.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingFolder = "");
ProcessResult runVelmarZip(const std::vector<std::string>& args, const std::string& workingFolder = "");
// script runs with "sh -c"; its arguments are $1, $2, ...
ProcessResult runShell(const std::string& script, const std::vector<std::string>& args,
                       const std::string& workingFolder);

std::string readFile(const std::string& filePath);

// Everything below root, one sorted line per item: kind, relative path,
// permission bits, and for files the size and CRC-32, for links the target.
std::string describeTree(const std::string& root);

// A fresh folder under /tmp per test, removed afterwards.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& relative) const { return mRoot + "/" + relative; }
  std::string writeFile(const std::string& relative, const std::string& bytes) const;
  std::string makeFolder(const std::string& relative) const;

  std::string mRoot;
};

}  // namespace velmar::cli::test
