#pragma once

#include <memory>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "streams/SeqDataOutputStream.h"

namespace velmar {

// Writes the data fork of a file, creating the file or emptying an existing
// one (its other attributes stay). Write failures surface at Flush or Close
// as a length that differs from the bytes written. Errors: code -1,
// "open or write error".
class FileWriter : public SeqDataOutputStream {
 public:
  explicit FileWriter(FolderItem file);
  // Takes a stream the caller has just opened on file for reading and
  // writing; the first Open uses it instead of opening the file again.
  FileWriter(FolderItem file, std::unique_ptr<BinaryStream> opened);
  ~FileWriter() override;

  void ClearError() override;
  // Cuts a surplus preallocated tail; false when the file's length differed
  // from the bytes written for another reason (it is cut as well).
  bool Close() override;
  bool Flush() override;
  void GetErrorDescription(std::int32_t& code, std::string& message) const override;
  bool Open() override;
  bool Skip(std::uint64_t count) override;
  bool Write(std::string_view data) override;
  // Extends the file to size at once; sizes of 2^63 and above raise RuntimeError.
  void PreAllocate(std::uint64_t size) override;

 private:
  static constexpr std::int64_t kNotPreAllocated = -1;

  BinaryStream& openStream() const;
  // Pushes buffered writes (a failure is an error) and returns the length
  // of the file itself, which another writer may have changed meanwhile.
  std::uint64_t flushedLength();
  // The length differs from what was written and from what was announced.
  bool lengthUnexpected(std::uint64_t length) const;

  std::unique_ptr<BinaryStream> bs;  // null when closed
  std::unique_ptr<BinaryStream> mOpened;  // handed over, not yet taken by Open
  bool error = false;
  FolderItem f;
  std::uint64_t written = 0;  // bytes written or skipped since Open
  std::int64_t mPreAllocated = kNotPreAllocated;
};

}  // namespace velmar
