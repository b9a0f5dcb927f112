// The companion file: three lines, address, validator, length.
#include "update/ResumeRecord.h"

#include <fcntl.h>

#include <charconv>
#include <sstream>

#include "platform/FileDescriptor.h"

namespace velmar {
namespace {

constexpr mode_t kFileMode = 0644;
// One field a line: address, validator, length; nothing else is kept.
constexpr char kLineEnd = '\n';

}  // namespace

std::optional<ResumeRecord> ResumeRecord::Read(const std::string& path) {
  // A missing or unreadable file fails here, and so gives nothing.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!fd.valid() || !fd.readAll(text)) return std::nullopt;
  std::istringstream lines(text);
  ResumeRecord record;
  std::string length;
  // All three lines must be there. "u\nv\n" lacks the length, and a last line without a newline
  // still counts.
  if (!std::getline(lines, record.url, kLineEnd) || !std::getline(lines, record.validator, kLineEnd) ||
      !std::getline(lines, length, kLineEnd)) {
    return std::nullopt;
  }
  // The whole third line must be a number. "12x" and an empty line give nothing, while "-1" is
  // read as an unknown length.
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), record.length);
  if (error != std::errc() || end != length.data() + length.size()) return std::nullopt;
  return record;
}

bool ResumeRecord::Write(const std::string& path) const {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
  // Three lines, each ending in a newline, the form Read expects.
  const std::string text = url + kLineEnd + validator + kLineEnd + std::to_string(length) + kLineEnd;
  bool written = fd.valid() && fd.writeAll(text);
  // close is always attempted. The result is false if opening, writing or closing failed.
  return fd.close() && written;
}

}  // namespace velmar
