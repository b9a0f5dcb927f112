// How members are written to the file system: what they bring along and what a failure leaves.
#pragma once

namespace velmar {

// The defaults are those of ZipEntry::Extract(destination) and
// ZipFolderItem::ExtractInto(destination). Set fields by name:
// {.withMacData = false, .keepPartial = true}.
struct ExtractionOptions {
  // Resource fork, type, creator and Finder flags, from a companion, a
  // MacBinary wrapper or an extra field.
  bool withMacData = true;
  // Files from systems that store no Unix mode (MS-DOS, NTFS) become
  // executable, unless the archive marks them as text.
  bool markExecutables = true;
  // A member whose data fails part-way (damaged, truncated) keeps what was
  // written and still counts as failed; an abort always removes it.
  bool keepPartial = false;
  // A damaged AppleDouble companion costs only the Mac data, not the member.
  bool ignoreBadMacData = false;
  // The folder tree goes on with the next item after one fails, skipping
  // what lies below a folder it cannot make; each failed node keeps its
  // message. Otherwise the first failure ends the extraction.
  bool continueAfterFailure = false;
};

}  // namespace velmar
