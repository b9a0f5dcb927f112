#pragma once

#include <memory>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "streams/SeqDataInputStream.h"

namespace velmar {

// Reads the data fork of a file. Errors: code -1, "open or read error".
class FileReader : public SeqDataInputStream {
 public:
  explicit FileReader(FolderItem file);
  ~FileReader() override;

  void ClearError() override;
  void Close() override;
  bool Eof() const override;
  void GetErrorDescription(std::int32_t& code, std::string& message) const override;
  bool HadError() const override;
  bool Open() override;
  std::string Read(std::int32_t count) override;
  // Skipping to exactly the end is allowed; beyond it: false, position kept, no error.
  bool Skip(std::uint64_t count) override;

 protected:
  FileReader() = default;  // no file: for readers that bring their own stream

  std::unique_ptr<BinaryStream> bs;  // null when closed
  bool error = false;
  FolderItem f;

 private:
  BinaryStream& openStream() const;
};

}  // namespace velmar
