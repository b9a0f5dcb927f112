#pragma once

#include <memory>

#include "platform/FolderItem.h"
#include "platform/ResourceFork.h"
#include "streams/SeqDataInputStream.h"

namespace velmar {

// Reads a file's resource fork. Errors carry the file system's result code
// (-1 for a short read): "open or read error (<code>)". With an error
// recorded, Read returns nothing and Skip false without touching the fork.
class RsrcForkReader : public SeqDataInputStream {
 public:
  explicit RsrcForkReader(FolderItem file);
  ~RsrcForkReader() override;

  void ClearError() override;
  void Close() override;
  bool Eof() const override;
  void GetErrorDescription(std::int32_t& code, std::string& message) const override;
  bool HadError() const override;
  // False without an error code when the file does not exist.
  bool Open() override;
  std::string Read(std::int32_t count) override;
  // Only the low 32 bits of count count. Past the end: false, left at the
  // end, no error recorded.
  bool Skip(std::uint64_t count) override;

 private:
  ResourceFork& openFork() const;

  std::int64_t bytesRead = 0;
  std::int32_t errCode = 0;
  std::int64_t length = 0;
  std::unique_ptr<ResourceFork> refnum;  // the open fork; null when closed
  FolderItem f;
};

}  // namespace velmar
