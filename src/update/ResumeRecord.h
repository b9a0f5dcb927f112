// The companion file of a kept .part file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmar {

// The companion of a kept .part file: what a later download of the same
// address needs to ask the server for the rest, and to know whether the file
// on the server is still the one the bytes came from.
struct ResumeRecord {
  std::string url;
  // The server's ETag, or its Last-Modified date where it gave no ETag.
  std::string validator;
  // The whole file's length; -1 when the server did not say.
  std::int64_t length = -1;

  // Nothing when the file is missing or not a record.
  static std::optional<ResumeRecord> Read(const std::string& path);
  // False with errno set.
  bool Write(const std::string& path) const;
};

}  // namespace velmar
