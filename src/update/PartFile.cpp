#include "update/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace velmar {
namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

PartFile::PartFile(FolderItem target) : mTarget(std::move(target)) {}

PartFile::~PartFile() { Discard(); }

bool PartFile::Open() {
  Discard();
  mFd.emplace(::open(Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
  if (!mFd->valid()) return fail(mTarget.Name() + kSuffix, "kann nicht angelegt werden");
  mPresent = true;
  return true;
}

bool PartFile::Write(const char* bytes, std::size_t count) {
  if (!mFd->writeAll(std::string_view(bytes, count))) {
    return fail(mTarget.Name() + kSuffix, "kann nicht geschrieben werden");
  }
  return true;
}

bool PartFile::Commit() {
  bool written = ::fsync(mFd->get()) == 0;
  written = mFd->close() && written;
  if (!written) return fail(mTarget.Name() + kSuffix, "kann nicht geschrieben werden");
  if (std::rename(Path().c_str(), mTarget.AbsolutePath().c_str()) != 0) {
    return fail(mTarget.Name(), "kann nicht ersetzt werden");
  }
  mPresent = false;
  return true;
}

void PartFile::Discard() {
  mFd.reset();
  if (mPresent) ::unlink(Path().c_str());
  mPresent = false;
}

bool PartFile::fail(const std::string& fileName, const char* what) {
  mErrorMessage = "Fehler: " + fileName + " " + what + " (" + std::strerror(errno) + ").";
  return false;
}

}  // namespace velmar
