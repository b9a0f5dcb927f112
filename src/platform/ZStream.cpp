// The gzip stream over zlib: bounded streaming inflate with trailer checks, the whole-member fast path, deflate.
#include "platform/ZStream.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <zlib.h>

#include "platform/Exceptions.h"
#include "platform/IStreamReader.h"
#include "platform/IStreamWriter.h"
#include "platform/WholeGzipInflater.h"

namespace velmar {

namespace {

// Window bits 15 plus 16 select the gzip wrapping in both directions.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
// Input pulled from the reader and output pushed to the writer per piece;
// this bounds what the stream holds whatever the member's size.
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kMaxPieceIn = std::numeric_limits<uInt>::max();
// A member inflated whole holds its input and its output at once; together
// they stay within this, whatever the member (plus the rounding of
// WholeGzipInflater's buffers).
constexpr std::uint64_t kMaxWholeMemory = std::uint64_t{48} << 20;
// Valid deflate data is hardly larger than what it inflates to (a stored block
// adds 5 bytes); much more input than that is junk, which zlib can judge.
constexpr std::uint64_t kInputSlack = 64 * 1024;

Bytef* bytesOf(std::string& buffer, std::size_t offset = 0) {
  return reinterpret_cast<Bytef*>(buffer.data() + offset);
}

}  // namespace

ZStream::ZStream(bool write, IStreamWriter* writer, IStreamReader* reader, int level)
    : mZ(std::make_unique<z_stream>()), mWrite(write), mWriter(writer), mReader(reader) {
  if (write ? writer == nullptr : reader == nullptr) {
    throw RuntimeError(write ? "ZStream: a writing stream needs a writer"
                             : "ZStream: a reading stream needs a reader");
  }
  const int result = write ? deflateInit2(mZ.get(), level, Z_DEFLATED, kGzipWindowBits,
                                          kMemoryLevel, Z_DEFAULT_STRATEGY)
                           : inflateInit2(mZ.get(), kGzipWindowBits);
  if (result != Z_OK) {
    recordError(result);
    return;
  }
  mInitialized = true;
  if (write) {
    mBuffer.resize(kChunkSize);
    mZ->next_out = bytesOf(mBuffer);
    mZ->avail_out = kChunkSize;
  }
}

ZStream::~ZStream() {
  if (!mInitialized) {
    return;
  }
  if (mWrite) {
    deflateEnd(mZ.get());
  } else {
    inflateEnd(mZ.get());
  }
}

void ZStream::SetExpectedSize(std::uint64_t uncompressedSize) {
  requireMode(false, "SetExpectedSize");
  if (mReadStarted) {
    throw RuntimeError("ZStream: SetExpectedSize after Read");
  }
  mExpectedSize = uncompressedSize;
}

std::string ZStream::Read(std::int32_t count) {
  requireMode(false, "Read");
  if (!mReadStarted) {
    mReadStarted = true;
    startReading();
  }
  return mWhole ? readWhole(count) : readStreaming(count);
}

void ZStream::startReading() {
  if (mErrorValue < 0 || !mExpectedSize || *mExpectedSize > kMaxWholeSize) {
    return;
  }
  const std::uint64_t size = *mExpectedSize;
  const std::uint64_t maxInput = std::min(size + size / 4 + kInputSlack, kMaxWholeMemory - size);
  auto whole = std::make_unique<WholeGzipInflater>();
  if (whole->Inflate(*mReader, static_cast<std::size_t>(maxInput), static_cast<std::size_t>(size))) {
    mWhole = std::move(whole);
  } else {
    // Damaged, truncated, longer than expected or too much input: zlib
    // starts over on what was read, so the codes are the streaming ones.
    mReplay = whole->TakeInput();
  }
}

std::string ZStream::readWhole(std::int32_t count) {
  const auto wanted = static_cast<std::size_t>(std::max<std::int32_t>(count, 0));
  std::string out = mWhole->Take(wanted);
  // zlib reports the end in the Read that delivers the last bytes whenever the
  // trailer is already in its input, which here it always is.
  mErrorValue = !out.empty() && mWhole->Left() == 0 ? kStreamEnd : kOk;
  return out;
}

std::string ZStream::readStreaming(std::int32_t count) {
  if (mErrorValue < 0) {
    return {};
  }
  mErrorValue = kOk;
  std::string out;
  const auto wanted = static_cast<std::size_t>(std::max<std::int32_t>(count, 0));
  while (!mEnded && out.size() < wanted) {
    const std::size_t start = out.size();
    const std::size_t room = std::min(wanted - start, kChunkSize);
    out.resize(start + room);
    mZ->next_out = bytesOf(out, start);
    mZ->avail_out = static_cast<uInt>(room);
    const int result = inflate(mZ.get(), Z_NO_FLUSH);
    out.resize(start + room - mZ->avail_out);
    if (result == Z_STREAM_END) {
      mEnded = true;
      if (!out.empty()) {
        mErrorValue = kStreamEnd;
      }
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      recordError(result);
      break;
    } else if (mZ->avail_out > 0 && mZ->avail_in == 0 && !fillInput()) {
      // Inflate stopped with room left: it has used up its input. Only then is
      // an exhausted reader a truncation; the tail of a complete stream may
      // still sit inside inflate's state when the input piece is used up.
      mErrorValue = kIncomplete;
      break;
    }
  }
  return out;
}

void ZStream::Write(std::string_view bytes) {
  requireMode(true, "Write");
  if (mEnded) {
    throw RuntimeError("ZStream: Write after Close");
  }
  while (!bytes.empty() && mErrorValue == kOk) {
    const std::size_t piece = std::min(bytes.size(), kMaxPieceIn);
    // zlib only reads through next_in.
    mZ->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    mZ->avail_in = static_cast<uInt>(piece);
    deflatePending(Z_NO_FLUSH);
    bytes.remove_prefix(piece);
  }
}

void ZStream::Close() {
  requireMode(true, "Close");
  if (mEnded) {
    return;
  }
  mEnded = true;
  if (mErrorValue != kOk) {
    return;
  }
  deflatePending(Z_FINISH);
  if (mErrorValue == kOk) {
    flushOutput();
  }
}

void ZStream::RestartWriting(IStreamWriter* writer) {
  requireMode(true, "RestartWriting");
  if (writer == nullptr) {
    throw RuntimeError("ZStream: a writing stream needs a writer");
  }
  mWriter = writer;
  if (!mInitialized) {
    return;  // the failure to set up zlib stays recorded
  }
  mEnded = false;
  mErrorValue = kOk;
  mZ->next_out = bytesOf(mBuffer);
  mZ->avail_out = kChunkSize;
  const int result = deflateReset(mZ.get());
  if (result != Z_OK) {
    recordError(result);
  }
}

void ZStream::requireMode(bool write, const char* operation) const {
  if (mWrite != write) {
    throw RuntimeError(std::string("ZStream: ") + operation +
                       (mWrite ? " on a writing stream" : " on a reading stream"));
  }
}

bool ZStream::fillInput() {
  if (mReplay.empty()) {
    mBuffer = mReader->Read(static_cast<std::int32_t>(kChunkSize));
  } else {
    mBuffer = std::exchange(mReplay, std::string());
  }
  mZ->next_in = bytesOf(mBuffer);
  mZ->avail_in = static_cast<uInt>(std::min(mBuffer.size(), kMaxPieceIn));
  return !mBuffer.empty();
}

void ZStream::recordError(int zlibResult) {
  // A gzip stream never asks for a dictionary; if inflate does, the header was bad.
  mErrorValue = zlibResult < 0 ? zlibResult : kDataError;
}

void ZStream::deflatePending(int flush) {
  for (;;) {
    const int result = deflate(mZ.get(), flush);
    if (result == Z_STREAM_ERROR) {
      recordError(result);
      return;
    }
    const bool full = mZ->avail_out == 0;
    if (full) {
      flushOutput();
    }
    if (mErrorValue != kOk) {
      return;
    }
    // Without finishing, deflate stops short of a full buffer only once it has taken all input.
    const bool done = flush == Z_FINISH ? result == Z_STREAM_END : !full;
    if (done) {
      return;
    }
  }
}

void ZStream::flushOutput() {
  const std::size_t pending = kChunkSize - mZ->avail_out;
  if (pending > 0) {
    mWriter->Write(std::string_view(mBuffer.data(), pending));
    if (mWriter->LastError() != 0) {
      mErrorValue = kIncomplete;
    }
  }
  mZ->next_out = bytesOf(mBuffer);
  mZ->avail_out = kChunkSize;
}

}  // namespace velmar
