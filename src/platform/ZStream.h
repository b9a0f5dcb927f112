#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct z_stream_s;

namespace velmar {

class IStreamReader;
class IStreamWriter;
class WholeGzipInflater;

// A gzip (RFC 1952) stream over zlib, in one of two modes.
// Reading: pulls a gzip stream from the reader in bounded pieces and hands out
// the inflated bytes; the gzip trailer's CRC-32 and length are checked. A
// member whose expected size is known and small is read whole and inflated
// in one go instead, which is much faster; Read gives the same bytes and
// codes either way.
// Writing: deflates what is written and pushes a gzip stream (10-byte header,
// no name, and on Close the 8-byte trailer) to the writer in bounded pieces.
// The reader and writer are not owned and must outlive the stream.
class ZStream {
 public:
  // ErrorValue codes. The first error sticks: later calls do nothing more.
  static constexpr std::int32_t kOk = 0;
  // Reading: the end of the compressed data came during a Read that delivered bytes.
  static constexpr std::int32_t kStreamEnd = 1;
  // Reading: the input ran out before the compressed data was complete.
  // Writing: the writer reported an error, so the output is incomplete.
  static constexpr std::int32_t kIncomplete = -1;
  static constexpr std::int32_t kStreamError = -2;
  // Damaged data: bad header, invalid deflate data, CRC-32 or length mismatch.
  static constexpr std::int32_t kDataError = -3;
  static constexpr std::int32_t kMemoryError = -4;

  static constexpr int kDefaultLevel = 6;
  // Largest expected size inflated whole; larger members stream.
  static constexpr std::uint64_t kMaxWholeSize = std::uint64_t{32} << 20;

  // Throws RuntimeError when the side the mode needs (writer or reader) is null.
  ZStream(bool write, IStreamWriter* writer, IStreamReader* reader, int level = kDefaultLevel);
  ~ZStream();
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  // Reading mode, before the first Read: the size the data should inflate to.
  // Throws RuntimeError on a writing stream or once reading has begun.
  void SetExpectedSize(std::uint64_t uncompressedSize);

  // Reading mode: up to count inflated bytes, fewer only when the compressed
  // data ended or an error was recorded. Once the data has ended, returns ""
  // with ErrorValue 0.
  std::string Read(std::int32_t count);
  // Writing mode, until Close.
  void Write(std::string_view bytes);
  // Writing mode: finishes the stream and emits its trailer; a second call does nothing.
  void Close();
  // Writing mode: starts a new stream into writer, as a new ZStream would, but
  // keeps the compressor's memory (an archive adds thousands of members).
  void RestartWriting(IStreamWriter* writer);

  // The code of the last Read, or the first error recorded.
  std::int32_t ErrorValue() const { return mErrorValue; }

 private:
  void requireMode(bool write, const char* operation) const;
  // On the first Read: inflates the member whole when its expected size allows.
  void startReading();
  std::string readWhole(std::int32_t count);
  std::string readStreaming(std::int32_t count);
  bool fillInput();
  void recordError(int zlibResult);
  // Runs deflate with flush until it needs more input (or, finishing, until the end).
  void deflatePending(int flush);
  void flushOutput();

  std::unique_ptr<z_stream_s> mZ;
  bool mWrite;
  IStreamWriter* mWriter;
  IStreamReader* mReader;
  bool mInitialized = false;
  bool mEnded = false;  // reading: the trailer was checked; writing: Close was called
  std::int32_t mErrorValue = kOk;
  std::string mBuffer;  // reading: input piece inflate works on; writing: pending output
  std::optional<std::uint64_t> mExpectedSize;
  bool mReadStarted = false;
  std::unique_ptr<WholeGzipInflater> mWhole;  // set while the member is served from memory
  std::string mReplay;  // input read for a whole inflate that failed, fed to zlib first
};

}  // namespace velmar
