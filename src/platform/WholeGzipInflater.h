#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace velmar {

class IStreamReader;

// Inflates a gzip member in one call with libdeflate, which is much faster
// than zlib's streaming inflate but needs the whole input and output in
// memory; ZStream uses it for members small enough to hold that way.
// The buffers of the last member stay with the thread for the next one, so
// members in a row do not each map and fault in fresh memory.
class WholeGzipInflater {
 public:
  WholeGzipInflater();
  ~WholeGzipInflater();
  WholeGzipInflater(const WholeGzipInflater&) = delete;
  WholeGzipInflater& operator=(const WholeGzipInflater&) = delete;

  // Reads the reader until it runs dry, then inflates the first gzip member
  // of what came. False, with nothing inflated, when the reader delivers more
  // than maxInput bytes, or the data is truncated or damaged, or it inflates
  // to more than maxOutput bytes: the bytes read are then left in TakeInput,
  // so that a streaming inflater can start over and tell what went wrong.
  bool Inflate(IStreamReader& reader, std::size_t maxInput, std::size_t maxOutput);
  // What Inflate read, handed over once.
  std::string TakeInput() { return std::move(mBuffers.input); }

  // The next inflated bytes, at most count of them.
  std::string Take(std::size_t count);
  // Inflated bytes not yet taken.
  std::size_t Left() const { return mOutputSize - mTaken; }

 private:
  struct Buffers {
    std::string input;
    std::unique_ptr<char[]> output;
    std::size_t outputCapacity = 0;
  };

  static Buffers& spareBuffers();
  bool readAll(IStreamReader& reader, std::size_t maxInput);

  Buffers mBuffers;
  std::size_t mOutputSize = 0;
  std::size_t mTaken = 0;
};

}  // namespace velmar
