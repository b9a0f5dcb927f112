#pragma once

#include <cstdint>
#include <string_view>

#include "platform/BinaryStream.h"

namespace velmar {

// A forward-only archive output: every byte written is handed to onWrite in
// order, and nothing can be read back or rewritten. Subclass it to send an
// archive somewhere that cannot seek (a pipe, a socket, a digest). Reading,
// moving the position anywhere but the end, and SetLength raise RuntimeError.
// The archive that writes into it closes it, which calls onClose.
class ZipSeqOutputStream : public BinaryStream {
 public:
  ~ZipSeqOutputStream() override;

  // Bytes accepted so far: the write position.
  std::uint64_t SeqStreamLength() const { return mCurrLength; }
  // Some onWrite reported a failure.
  bool SeqStreamHadError() const { return mError; }

 protected:
  ZipSeqOutputStream();

  // Takes the next bytes of the output; false when they could not be taken
  // (they then count as not written).
  virtual bool onWrite(std::string_view data) = 0;
  virtual void onClose() {}

  std::int64_t readAt(std::uint64_t offset, char* bytes, std::size_t count) override;
  bool writeAt(std::uint64_t offset, const char* bytes, std::size_t count) override;
  bool resize(std::uint64_t length) override;
  bool release() override;
  std::size_t bufferCapacity() const override { return 0; }
  void checkRead() const override;
  void checkSeek(std::uint64_t position) const override;

 private:
  [[noreturn]] static void unsupported();

  std::uint64_t mCurrLength = 0;
  bool mError = false;
};

}  // namespace velmar
