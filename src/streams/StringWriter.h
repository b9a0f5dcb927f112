#pragma once

#include "streams/SeqDataOutputStream.h"

namespace velmar {

// Writes into a memory buffer that grows by at least half its size. Never
// fails; a buffer beyond what memory holds raises OutOfMemoryError.
class StringWriter : public SeqDataOutputStream {
 public:
  StringWriter() = default;
  ~StringWriter() override;

  void ClearError() override;
  // Trims the buffer to the bytes written or skipped.
  bool Close() override;
  bool Flush() override;
  void GetErrorDescription(std::int32_t& code, std::string& message) const override;
  // Starts again at offset 0 over the old buffer, which is not shrunk.
  bool Open() override;
  bool Skip(std::uint64_t count) override;
  bool Write(std::string_view data) override;
  // Sizes the buffer at once.
  void PreAllocate(std::uint64_t size) override;

  // After Close its size is the number of bytes written or skipped.
  const std::string& WrittenData() const { return mBuffer; }

 private:
  static constexpr std::uint64_t kMinimumGrowth = 65636;

  void requireOpen() const;
  void allocSpace(std::uint64_t needed);
  void resizeBuffer(std::uint64_t size);

  std::string mBuffer;
  std::uint64_t mWritten = 0;
  bool mOpened = false;
};

}  // namespace velmar
