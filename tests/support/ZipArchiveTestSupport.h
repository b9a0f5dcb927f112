#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>

#include "platform/BinaryStream.h"
#include "platform/TextEncoding.h"
#include "zip/ZipArchive.h"

namespace velmar::testing {

inline std::shared_ptr<BinaryStream> overMemory(std::string bytes) {
  return BinaryStream::OverMemory(std::move(bytes));
}

// Opens bytes as an archive held in memory, with the default name encoding
// and AppleDouble merging, as the installer opens its downloads.
inline bool openBytes(ZipArchive& archive, std::string bytes, bool write = false) {
  return archive.Open(overMemory(std::move(bytes)), write, TextEncoding(), false, true);
}

struct ToolResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

// Runs a peer tool through the shell.
inline ToolResult runTool(const std::string& command) {
  ToolResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace velmar::testing
