// What the extraction engine is asked to produce, and what it reports besides its result.
#pragma once

#include <optional>

#include "platform/MemoryBlock.h"

namespace velmar {

class SeqDataOutputStream;

// Where ZipEntry::z_unzip sends a member and which Mac data it looks for.
// Set fields by name: {.dataOut = &writer, .macDetect = true}.
struct UnzipRequest {
  // Receives the data fork; without it the member is read and checked only.
  SeqDataOutputStream* dataOut = nullptr;
  // Receives the resource fork of a MacBinary member or of its AppleDouble
  // companion; without it the fork is read and dropped.
  SeqDataOutputStream* rsrcOut = nullptr;
  // Look for Mac data: a MacBinary wrapper, or the member's AppleDouble companion.
  bool macDetect = false;
  // Read no further than the Mac header: the outputs are not opened and the
  // sizes are not checked (folders, and asking for the Mac header alone).
  bool headerOnly = false;
  // A damaged AppleDouble companion costs only the Mac data, not the member.
  bool ignoreBadMacData = false;
};

// What ZipEntry::z_unzip found beyond the data it wrote.
struct UnzipFindings {
  // The Mac header of a MacBinary wrapper or an AppleDouble companion, laid
  // out as a MacBinary header; nothing when the member has none. A companion
  // adds to the header its member passes in.
  std::optional<MemoryBlock> macHeader;
  // The progress monitor stopped the extraction; the message is "Aborted".
  bool aborted = false;
};

}  // namespace velmar
