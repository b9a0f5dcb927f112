// The output stream into a file's data fork: creating or emptying the file, writing, failed writes caught at close.
#include "streams/FileWriter.h"

#include <limits>
#include <utility>

#include "platform/Exceptions.h"

namespace velmar {

FileWriter::FileWriter(FolderItem file) : f(std::move(file)) {}

FileWriter::FileWriter(FolderItem file, std::unique_ptr<BinaryStream> opened)
    : mOpened(std::move(opened)), f(std::move(file)) {}

FileWriter::~FileWriter() {
  Close();
}

void FileWriter::ClearError() {
  error = false;
}

bool FileWriter::Close() {
  if (!bs) {
    return true;
  }
  const std::uint64_t length = flushedLength();
  if (lengthUnexpected(length)) {
    error = true;
  }
  if (length != written) {
    bs->SetLength(written);
  }
  bs->Close();
  bs.reset();
  return !error;
}

bool FileWriter::Flush() {
  openStream();
  if (lengthUnexpected(flushedLength())) {
    error = true;
  }
  return !error;
}

void FileWriter::GetErrorDescription(std::int32_t& code, std::string& message) const {
  code = error ? -1 : 0;
  message = error ? "open or write error" : "";
}

bool FileWriter::Open() {
  if (bs) {
    return true;
  }
  written = 0;
  mPreAllocated = kNotPreAllocated;
  if (mOpened) {
    bs = std::move(mOpened);
  } else {
    bs = f.Exists() ? BinaryStream::Open(f, true) : BinaryStream::Create(f, false);
  }
  // Truncating a file that is empty already changes nothing but costs much:
  // ext4 then writes the file out at close, as it does for files replaced by
  // truncation.
  if (bs && bs->Length() != 0) {
    bs->SetLength(0);
    if (bs->Length() != 0) {
      bs.reset();  // a writer that did not open cleanly counts as not open
    }
  }
  error = !bs;
  return !error;
}

bool FileWriter::Skip(std::uint64_t count) {
  BinaryStream& stream = openStream();
  written += count;
  if (stream.Length() < written) {
    stream.SetLength(written);
  }
  stream.SetPosition(stream.Position() + count);
  return true;
}

bool FileWriter::Write(std::string_view data) {
  BinaryStream& stream = openStream();
  written += data.size();
  stream.Write(data);
  return true;
}

void FileWriter::PreAllocate(std::uint64_t size) {
  BinaryStream& stream = openStream();
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw RuntimeError("PreAllocate: size of 2^63 or more");
  }
  mPreAllocated = static_cast<std::int64_t>(size);
  if (stream.Length() < size) {
    stream.SetLength(size);
  }
}

BinaryStream& FileWriter::openStream() const {
  if (!bs) {
    throw RuntimeError("output stream used before a successful Open");
  }
  return *bs;
}

std::uint64_t FileWriter::flushedLength() {
  if (!bs->Flush()) {
    error = true;
  }
  // Open leaves the file empty, so one given nothing (and extended by
  // nothing) needs no look: a stat per extracted empty file.
  if (written == 0 && mPreAllocated <= 0) return 0;
  // Through the open file: a lookup by path costs a stat per extracted file.
  return bs->StoredLength().value_or(0);
}

bool FileWriter::lengthUnexpected(std::uint64_t length) const {
  return length != written && static_cast<std::int64_t>(length) != mPreAllocated;
}

}  // namespace velmar
