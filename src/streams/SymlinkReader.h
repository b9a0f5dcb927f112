#pragma once

#include "streams/OrvoFolderItem.h"
#include "streams/SeqDataInputStream.h"

namespace velmar {

// Reads the target path of a symbolic link, as stored in the link; a target
// longer than 2048 bytes is read as its first 2048. Errors: code -1,
// "open or read error".
class SymlinkReader : public SeqDataInputStream {
 public:
  explicit SymlinkReader(OrvoFolderItem link);
  ~SymlinkReader() override;

  void ClearError() override;
  void Close() override;
  bool Eof() const override;
  void GetErrorDescription(std::int32_t& code, std::string& message) const override;
  bool HadError() const override;
  // False for an item that is no link.
  bool Open() override;
  std::string Read(std::int32_t count) override;
  // Beyond the end: false and the position stays.
  bool Skip(std::uint64_t count) override;

 private:
  void requireOpen() const;

  bool error = false;
  bool mOpened = false;
  std::string mSymlinkData;
  std::size_t mReadOfs = 0;
  OrvoFolderItem f;
};

}  // namespace velmar
