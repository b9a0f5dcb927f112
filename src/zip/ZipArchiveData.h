#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/ByteArena.h"
#include "platform/EncodedString.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"
#include "platform/TextEncoding.h"
#include "zip/ZipMemberLayout.h"

namespace velmar {

class ZipEntry;
class ZipExtraField;
class ZipFolderItem;
class ZipProgressNotifier;

// The state one archive shares with its entries: the archive stream, the
// name encoding and the entry list. Entries hold it strongly and it holds the
// entries, so the archive empties the list when it closes or goes away.
class ZipArchiveData {
 public:
  static constexpr std::int32_t kDefaultCopyChunkSize = 16384;

  ZipArchiveData();

  TextEncoding archiveEncoding;
  std::int32_t copyChunkSize = kDefaultCopyChunkSize;
  std::int32_t defaultOSMadeBy = 0;
  bool dirty = false;
  bool dittoFormat = false;
  TextEncoding dosLatinUS;
  // 1-based: element 0 is an empty placeholder.
  std::vector<std::shared_ptr<ZipEntry>> entries_1;
  TextEncoding filenameEncoding;
  std::shared_ptr<ZipProgressNotifier> monitor;
  FolderItem theFile;  // names nothing for archives opened from a stream
  std::shared_ptr<BinaryStream> zipStream;
  // Records mergeDittoEntries took out of the list (AppleDouble companions and
  // the __MACOSX folders), in directory order. The directory writer writes
  // them back, so rewriting an archive never loses members.
  std::vector<std::shared_ptr<ZipEntry>> mergedEntries;
  // The locked empty field of every member that has no extra field; it needs
  // no archive state, so it holds none.
  std::shared_ptr<ZipExtraField> emptyExtraField;
  // Where the members read from the central directory lie; empty for new
  // archives, scanned ones and after compaction.
  ZipMemberLayout memberLayout;
  // The folder tree, built on demand by ZipArchive::Tree.
  std::shared_ptr<ZipFolderItem> tree;
  // What few entries have, kept here instead of in every entry: the
  // AppleDouble companion of a data member, an extra field object given
  // to an entry from outside, and the message of an entry's last failure.
  // An entry removes its own on destruction.
  std::unordered_map<const ZipEntry*, std::shared_ptr<ZipEntry>> appleDoubleEntries;
  std::unordered_map<const ZipEntry*, std::shared_ptr<ZipExtraField>> extraFieldObjects;
  std::unordered_map<const ZipEntry*, std::string> entryErrors;
  // The stored name, extra field and comment of every entry. A change to
  // them takes new room and leaves the old bytes until the archive state
  // goes: changes are few, entries many.
  ByteArena storedBytes;

  // A name made fit to stand as one path component ("/" and "\" become "-").
  std::string cleanName(const std::string& name) const;
  // The stored bytes declared to be in the archive encoding; nothing converted.
  EncodedString decodeFromZip(std::string_view bytes) const;
  // decodeFromZip(bytes).ToUTF8() in one step.
  std::string textFromZip(std::string_view bytes) const;
  // UTF-8 text in the archive encoding, as it would be stored.
  std::string encodeForZip(const std::string& text) const;
  TextEncoding findFileNameEncoding() const;
  // The central flags differ from localFlags only by the data-descriptor bit;
  // localFlags -1 reads them from the member's local header.
  bool isFakeEntry(const MemoryBlock& header, std::int32_t localFlags) const;
  // 1-based position of the last occurrence of part in text; 0 when none.
  static std::size_t lastInStr(const std::string& text, const std::string& part);
  // First index from start whose stored name equals encodedName regardless
  // of letter case; 0 when none.
  std::int32_t lookup(const std::string& encodedName, std::int32_t start) const;
  // Pairs AppleDouble companions with their data members; names maps each
  // member's stored name bytes (less a trailing "/") to the member.
  void mergeDittoEntries(std::unordered_map<std::string, std::shared_ptr<ZipEntry>>& names);
  // A null encoding selects the default name encoding.
  void setArchiveEncoding(const TextEncoding& encoding);

  std::int32_t EntryCount() const { return static_cast<std::int32_t>(entries_1.size()) - 1; }

  // Unix mode bits into and out of the high half of the external attributes.
  static std::int32_t ShiftLeft16(std::int32_t value);
  static std::uint32_t ShiftRight16(std::int32_t value);
};

}  // namespace velmar
