// Inflating a whole gzip member at once with libdeflate, within input and output limits, reusing the thread's buffers.
#include "platform/WholeGzipInflater.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <libdeflate.h>

#include "platform/IStreamReader.h"

namespace velmar {

namespace {

// Input is pulled in pieces of this size, as the streaming path does.
constexpr std::size_t kPieceSize = std::size_t{64} << 10;
// Deflate turns one input byte into at most 1032 (a 258-byte match coded in
// two bits), so no valid member needs a larger output buffer than that
// multiple of its input; a header that claims more cannot make us allocate it.
constexpr std::size_t kMaxExpansion = 1032;
// Buffers are sized in steps of this, so that members of similar sizes reuse
// them; a spare buffer beyond the step above what a member may use is dropped,
// so that no member holds more than its own limits plus one step per buffer.
constexpr std::size_t kCapacityStep = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t size) {
  return (size + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

}  // namespace

WholeGzipInflater::WholeGzipInflater() : mBuffers(std::exchange(spareBuffers(), Buffers())) {}

WholeGzipInflater::~WholeGzipInflater() {
  mBuffers.input.clear();
  spareBuffers() = std::move(mBuffers);
}

WholeGzipInflater::Buffers& WholeGzipInflater::spareBuffers() {
  thread_local Buffers spare;
  return spare;
}

bool WholeGzipInflater::Inflate(IStreamReader& reader, std::size_t maxInput, std::size_t maxOutput) {
  if (mBuffers.outputCapacity > roundedUp(maxOutput)) {
    mBuffers.output.reset();
    mBuffers.outputCapacity = 0;
  }
  if (!readAll(reader, maxInput)) {
    return false;
  }
  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) {
    return false;
  }
  const std::string& input = mBuffers.input;
  const std::size_t room = std::min(maxOutput, input.size() * kMaxExpansion);
  if (mBuffers.outputCapacity < room) {
    mBuffers.output.reset();
    mBuffers.outputCapacity = roundedUp(room);
    mBuffers.output = std::make_unique_for_overwrite<char[]>(mBuffers.outputCapacity);
  }
  std::size_t produced = 0;
  if (libdeflate_gzip_decompress(decompressor.get(), input.data(), input.size(), mBuffers.output.get(), room,
                                 &produced) != LIBDEFLATE_SUCCESS) {
    return false;
  }
  mOutputSize = produced;
  return true;
}

std::string WholeGzipInflater::Take(std::size_t count) {
  const std::size_t n = std::min(count, Left());
  if (n == 0) {
    return {};
  }
  std::string bytes(mBuffers.output.get() + mTaken, n);
  mTaken += n;
  return bytes;
}

bool WholeGzipInflater::readAll(IStreamReader& reader, std::size_t maxInput) {
  std::string& input = mBuffers.input;
  const std::size_t capacity = roundedUp(maxInput + 1);
  if (input.capacity() < maxInput + 1 || input.capacity() > capacity) {
    // Reserved, not touched: only what arrives takes memory, and it never moves.
    input = std::string();
    input.reserve(capacity);
  }
  input.clear();
  for (;;) {
    // One byte beyond maxInput is enough to tell that the input is too large.
    const std::size_t wanted = std::min(maxInput + 1 - input.size(), kPieceSize);
    const std::string piece = reader.Read(static_cast<std::int32_t>(wanted));
    if (piece.empty()) {
      return true;
    }
    input += piece;
    if (input.size() > maxInput) {
      return false;
    }
  }
}

}  // namespace velmar
