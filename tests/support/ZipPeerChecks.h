#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/ZipArchiveTestSupport.h"

namespace velmar::testing {

// The member names as Info-ZIP's unzip lists them, sorted.
inline std::vector<std::string> peerNames(const std::string& file) {
  const ToolResult listing = runTool("unzip -Z1 '" + file + "'");
  EXPECT_EQ(listing.status, 0) << listing.output;
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

// unzip -t and Python's testzip() both find every member intact.
inline void expectPeersAccept(const std::string& file) {
  const ToolResult unzip = runTool("unzip -tq '" + file + "'");
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  const ToolResult python = runTool(
      "python3 -c 'import sys, zipfile; bad = zipfile.ZipFile(sys.argv[1]).testzip(); "
      "print(bad or \"\"); sys.exit(bad is not None)' '" +
      file + "'");
  EXPECT_EQ(python.status, 0) << python.output;
}

// The bytes of one member as Python's zipfile reads them.
inline std::string peerRead(const std::string& file, const std::string& name) {
  const ToolResult read = runTool(
      "python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' '" +
      file + "' '" + name + "'");
  EXPECT_EQ(read.status, 0) << read.output;
  return read.output;
}

}  // namespace velmar::testing
