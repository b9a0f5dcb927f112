#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmar {

class FolderItem;

// An open resource fork of a file, held in memory while open and kept in
// the file's AppleDouble sidecar
// (see MacMetadataStore). Results follow the Mac file manager: 0 for
// success, a negative code for failure (kFileNotFound, kIoError, ...).
class ResourceFork {
 public:
  static constexpr int kNoError = 0;
  static constexpr int kIoError = -36;
  static constexpr int kEndOfFile = -39;
  static constexpr int kFileNotFound = -43;
  static constexpr int kWritePermission = -61;

  // Opens the fork of an existing file. A file without a fork has an empty
  // one; writing creates the sidecar when the fork is closed non-empty.
  // nullptr with result set when the file does not exist or cannot be opened:
  // kFileNotFound (also for a folder), kWritePermission (writing a locked
  // file), kIoError (a sidecar that cannot be read or is malformed).
  static std::unique_ptr<ResourceFork> Open(const FolderItem& file, bool writeable, int& result);

  ~ResourceFork();  // closes
  ResourceFork(const ResourceFork&) = delete;
  ResourceFork& operator=(const ResourceFork&) = delete;

  // Calls after Close throw RuntimeError. A read-only fork answers SetLength
  // and Write with kWritePermission.
  std::uint64_t Length() const;
  int SetLength(std::uint64_t length);
  std::uint64_t Position() const;
  // Beyond the end only for a writeable fork; a read-only one stops at the
  // end with kEndOfFile.
  int SetPosition(std::uint64_t position);
  // Up to count bytes from the position into bytes; fewer at the end, and
  // none (still kNoError) at or after it.
  int Read(std::size_t count, std::string& bytes);
  int Write(std::string_view bytes);
  // Stores the fork back into the sidecar (removing the sidecar when it then
  // holds nothing); the result of that store.
  int Close();

 private:
  ResourceFork(const FolderItem& file, bool writeable, std::string bytes);
  void requireOpen() const;

  std::string mFilePath;
  bool mWriteable;
  bool mOpen = true;
  bool mChanged = false;
  std::string mBytes;
  std::uint64_t mPosition = 0;
};

}  // namespace velmar
