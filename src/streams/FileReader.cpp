// The input stream over a file's data fork: opening, reading, skipping and its error.
#include "streams/FileReader.h"

#include <utility>

#include "platform/Exceptions.h"

namespace velmar {

FileReader::FileReader(FolderItem file) : f(std::move(file)) {}

// Closing here releases the stream of a reader that was never closed explicitly.
FileReader::~FileReader() {
  Close();
}

void FileReader::ClearError() {
  error = false;
}

void FileReader::Close() {
  if (bs) {
    bs->Close();
    bs.reset();
  }
}

bool FileReader::Eof() const {
  // A reader that is not open counts as at its end, so a loop on Eof stops instead of throwing in
  // Read.
  return !bs || bs->Eof();
}

void FileReader::GetErrorDescription(std::int32_t& code, std::string& message) const {
  code = error ? -1 : 0;
  message = error ? "open or read error" : "";
}

bool FileReader::HadError() const {
  return error;
}

bool FileReader::Open() {
  // A second Open keeps the current stream and its position.
  if (bs) {
    return true;
  }
  // A null item fails without an attempt to open. The error flag then stays set until ClearError.
  bs = f.IsNull() ? nullptr : BinaryStream::Open(f, false);
  error = !bs;
  return !error;
}

std::string FileReader::Read(std::int32_t count) {
  BinaryStream& stream = openStream();
  return count > 0 ? stream.Read(static_cast<std::size_t>(count)) : std::string();
}

bool FileReader::Skip(std::uint64_t count) {
  BinaryStream& stream = openStream();
  const std::uint64_t position = stream.Position();
  // Comparing against what remains avoids overflow in position plus count. At position 10 of 100,
  // a count of 90 reaches the end and succeeds, while 91 fails.
  if (count > stream.Length() - position) {
    return false;
  }
  const std::uint64_t target = position + count;
  stream.SetPosition(target);
  // A position that did not take sets the error flag.
  if (stream.Position() != target) {
    error = true;
  }
  return !error;
}

BinaryStream& FileReader::openStream() const {
  if (!bs) {
    throw RuntimeError("input stream used before a successful Open");
  }
  return *bs;
}

}  // namespace velmar
