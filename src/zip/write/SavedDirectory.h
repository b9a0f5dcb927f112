// The directory an archive last had on disk, kept so that a failed write can put it back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmar {

class BinaryStream;

// Everything from the start of the archive's directory to the end of the
// file (directory records, end record, comment), as it was after the archive
// was opened or its directory last written. The bytes are read only once
// something is about to overwrite them.
class SavedDirectory {
 public:
  // The file holds a good directory from start up to its end at length.
  void Commit(std::uint64_t start, std::uint64_t length);
  // Members were moved: the saved directory would point at the wrong bytes.
  void Forget();
  bool CanRestore() const { return mKnown; }
  std::uint64_t Start() const { return mStart; }
  // Reads the saved bytes, unless that was done already; false when they
  // cannot be read (the stream's LastErrorCode says why).
  bool Preserve(BinaryStream& stream);
  // Writes the saved bytes back in their place and cuts the file after them,
  // unless the file holds them still; false when nothing was saved or the
  // stream refused (its WriteError says why).
  bool Restore(BinaryStream& stream);

 private:
  bool mKnown = false;
  std::uint64_t mStart = 0;
  std::uint64_t mLength = 0;
  std::optional<std::string> mBytes;

  bool stillInPlace(BinaryStream& stream) const;
};

}  // namespace velmar
