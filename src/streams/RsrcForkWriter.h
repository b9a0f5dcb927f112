#pragma once

#include <memory>

#include "platform/FolderItem.h"
#include "platform/ResourceFork.h"
#include "streams/SeqDataOutputStream.h"

namespace velmar {

// Writes a file's resource fork, replacing what it held. Errors carry the
// file system's result code (-1 for a short write): "open or write error".
// With an error recorded, Write and Skip return false without touching the fork.
class RsrcForkWriter : public SeqDataOutputStream {
 public:
  explicit RsrcForkWriter(FolderItem file);
  ~RsrcForkWriter() override;

  void ClearError() override;
  // False when an error was recorded or storing the fork failed; the
  // latter is not recorded.
  bool Close() override;
  bool Flush() override;
  void GetErrorDescription(std::int32_t& code, std::string& message) const override;
  // False without an error code when the file does not exist.
  bool Open() override;
  // Only the low 32 bits of count count.
  bool Skip(std::uint64_t count) override;
  // Raises OutOfMemoryError when the fork cannot hold the data.
  bool Write(std::string_view data) override;
  // The fork is sized as it is written.
  void PreAllocate(std::uint64_t size) override;

 private:
  ResourceFork& openFork() const;

  std::int32_t errCode = 0;
  std::unique_ptr<ResourceFork> refnum;  // the open fork; null when closed
  FolderItem f;
};

}  // namespace velmar
