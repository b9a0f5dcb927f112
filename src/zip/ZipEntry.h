#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EncodedString.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"
#include "zip/ExtractionOptions.h"
#include "zip/UnzipRequest.h"

namespace velmar {

class SeqDataOutputStream;
class ZipArchiveData;
class ZipExtraField;

// One member of an open archive: its central directory record, its decoded
// name, and the extraction engine. Failures set ErrorMessage (which stays
// until the next failure) and return false or nothing.
class ZipEntry {
 public:
  // The size the damaged-archive scan shows for a member whose data end it
  // could not confirm (see DataEnd); anywhere else it is a size like any other.
  static constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

  // What the damaged-archive scan found of a member's end. Members read from
  // the central directory always have their CRC and sizes recorded.
  enum class DataEnd : std::uint8_t {
    Recorded,  // CRC and sizes are known and checked
    Measured,  // a data descriptor ends the data but its values do not fit:
               // the compressed size is measured, CRC and size are unknown
    NotFound,  // no data descriptor before the end of the file: the data
               // takes in whatever follows it
  };

  // The parts of a central directory record after its 46-byte header.
  struct StoredParts {
    std::string_view name;
    std::string_view extra;  // the raw extra field bytes
    std::string_view comment;
  };

  // extra null: an empty locked field. Decodes the name and analyses it.
  // Names, comments and extra fields hold at most 65535 bytes (RuntimeError).
  ZipEntry(std::shared_ptr<ZipArchiveData> d, MemoryBlock header, std::string zipEncName,
           std::shared_ptr<ZipExtraField> extra, std::string zipEncComment);
  // The directory reader's form: the extra field is kept as bytes and made
  // into a ZipExtraField when asked for.
  ZipEntry(std::shared_ptr<ZipArchiveData> d, MemoryBlock header, const StoredParts& stored);
  ~ZipEntry();
  ZipEntry(const ZipEntry&) = delete;
  ZipEntry& operator=(const ZipEntry&) = delete;

  // Names.
  std::string Name() const;  // UTF-8, the last path component
  void GetPath(std::vector<std::string>& out) const;
  std::string RawPath() const;  // the stored path as UTF-8 text
  bool SameRawPath(const std::string& rawPath) const;
  std::string Comment() const;

  // Central record fields.
  std::uint32_t Size() const;
  std::uint32_t CompressedSize() const;
  std::int32_t CompressionMethod() const;
  std::int32_t OSMadeBy() const;
  std::int32_t ExternalFileAttributes() const;
  std::uint32_t CRC32() const;
  std::uint32_t LocalHeaderOffset() const;
  // Other records of the archive share this member's local header and data:
  // duplicates as AddFakeDuplicate makes them.
  bool SharesLocalHeader() const;
  bool IsDirectory() const { return isFolder; }
  bool IsEncrypted() const;
  bool IsTextFile() const;
  bool CanExtract() const;
  const std::string& ErrorMessage() const;
  void EnableFileLocking(bool enable) { lockFiles = enable; }
  void EnableMacBinary1Detection(bool enable) { supportMB1 = enable; }

  // Mac metadata and times.
  std::shared_ptr<ZipExtraField> ExtraField();  // from the local header
  // A new locked field over the stored bytes each call, unless a field object was given.
  std::shared_ptr<ZipExtraField> ExtraFieldInCentralDir() const;
  bool GetMacBinaryHeader(std::optional<MemoryBlock>& header);
  // file follows a rename to the Mac name.
  void ApplyMacBinaryInformation(FolderItem& file, const std::optional<MemoryBlock>& header);
  // Seconds since 1970 (UTC) of the DOS date and time read as local time; nothing when both are 0.
  std::optional<std::int64_t> Time() const;
  static std::int32_t UTCOffsetInMinutes();

  // Writing side.
  void SetComment(const std::string& comment);
  void SetExternalFileAttributes(std::int32_t value);
  void SetOSMadeBy(std::int32_t value);
  void SetTextFileFlag(bool isText);
  void SetExtraFieldInCentralDir(std::shared_ptr<ZipExtraField> extra);

  // Into memory; nothing on failure.
  std::optional<std::string> Extract(bool withMacData);
  bool Extract(bool withMacData, SeqDataOutputStream* dataOut, SeqDataOutputStream* rsrcOut,
               std::optional<MemoryBlock>& macHeader);
  bool Extract(const FolderItem& destination);
  // destination may name nothing when keepPartial is set: then a verification.
  bool Extract(const FolderItem& destination, bool withMacData, bool markExecutables, bool keepPartial,
               bool ignoreBadMacData);
  bool Extract(const FolderItem& destination, const ExtractionOptions& options);
  bool Verify();
  // MakeDestination followed by Extract, with root as the boundary that
  // link targets must stay inside.
  bool ExtractBelow(const FolderItem& root, const ExtractionOptions& options);
  // What the caller knows of the folder a member goes into. A folder that
  // this extraction made, and into which it wrote no "._" item, holds no
  // sidecar for a file that was not there yet, so the look for a stale one
  // (which would give the new file foreign Mac data) is left out.
  enum class DestinationFolder : std::uint8_t { Unknown, MadeWithoutSidecars };
  // Extract to destination, with boundary as the folder that link targets
  // must stay inside (the folder tree extracts this way). The boundary
  // itself is the caller's folder: a member that resolves to it changes
  // nothing about it (no mode, dates or Mac data).
  bool ExtractWithin(const FolderItem& destination, const FolderItem& boundary, const ExtractionOptions& options,
                     DestinationFolder folder = DestinationFolder::Unknown);
  // The member's destination below root; names nothing when the path would
  // leave root or pass through a symbolic link (ErrorMessage says why).
  FolderItem MakeDestination(const FolderItem& root, bool followAliases);
  FolderItem MakeDestinationChild(const FolderItem& parent, const std::string& name, bool followAliases);

  // The engine: reads the member as request says; false with ErrorMessage
  // set when it fails, findings.aborted when the progress monitor stopped it.
  bool z_unzip(const UnzipRequest& request, UnzipFindings& findings);
  const MemoryBlock& z_Header() const { return header; }
  MemoryBlock& z_Header() { return header; }
  std::string z_origEncodedName() const { return std::string(storedName()); }
  // The same bytes without a copy; valid as long as the entry.
  std::string_view z_storedName() const { return storedName(); }
  std::string z_origEncodedComment() const { return std::string(storedComment()); }
  bool z_hasDittoNameSet() const { return z_hasDittoName; }
  bool z_isTheAppleDoubleEntry() const { return thisIsTheAppleDoubleEntry; }
  DataEnd z_dataEnd() const { return dataEnd; }
  void z_setDataEnd(DataEnd end) { dataEnd = end; }
  std::shared_ptr<ZipEntry> z_appleDoubleEntry() const;
  void z_setAppleDoubleEntry(const std::shared_ptr<ZipEntry>& companion);
  void z_setError(std::int32_t code);
  // Renames file back to its Mac name; file then names the renamed item.
  void z_adjustMacFilename(const std::string& macName, std::int32_t script, FolderItem& file);
  // MacBinary level of a 128-byte header: 0 none, 1 (only with MacBinary I
  // detection), 2, 3 or 4 (MacBinary II, III, newer).
  std::int32_t z_MBHdrLevel(const MemoryBlock& block) const;
  // CRC-16 of MacBinary II over the first length bytes.
  static std::int32_t z_CRC(const MemoryBlock& block, std::size_t length);

 private:
  // Sets isFolder and z_hasDittoName. The path components, the decoded name
  // (sysEncName) and comment (sysEncComment) are derived from the stored
  // bytes when asked for, so that large directories stay small in memory.
  void z_checkRawPath();
  std::vector<std::string> path() const;  // UTF-8 components
  bool z_unzipMBHdr(bool appleDouble, const std::string& bytes, std::optional<MemoryBlock>& macHeader,
                    std::int64_t& offset);

  // One run of z_unzip with its working values (ZipEntryUnzip.cpp).
  class Unzipper;
  // Extract steps 4 to 8 (ZipEntryExtract.cpp).
  bool prepareFolder(const FolderItem& destination, bool mayBeLink);
  bool prepareFile(const FolderItem& destination, bool isLink, bool withMacData, DestinationFolder folder,
                   std::unique_ptr<SeqDataOutputStream>& dataOut, std::unique_ptr<SeqDataOutputStream>& rsrcOut);
  bool createLink(const FolderItem& destination, const std::string& target, const FolderItem& boundary);
  void applyAttributes(FolderItem& destination, const std::optional<MemoryBlock>& macHeader, bool isLink,
                       bool markExecutables);
  bool refuse(const std::string& message);
  // Runs a public operation: a runtime error becomes an internal error
  // message and the failure result.
  template <typename Result, typename Body>
  Result guarded(Result failure, Body body);
  // The message stays until the next failure.
  void setError(std::string message);

  // zipEncName, the central extra field and zipEncComment, kept one after
  // the other as the directory holds them, in the archive state's arena.
  std::string_view storedName() const { return {stored, zipEncNameLength}; }
  std::string_view storedExtra() const { return {stored + zipEncNameLength, extraLength}; }
  std::string_view storedComment() const {
    return {stored + zipEncNameLength + extraLength, zipEncCommentLength};
  }
  void setStored(std::string_view name, std::string_view extraBytes, std::string_view comment);
  // The central extra field, locked or not.
  std::shared_ptr<ZipExtraField> centralExtra() const;
  // Keeps a field object given from outside (so that it is returned as
  // given), or forgets it for null.
  void keepExtraObject(std::shared_ptr<ZipExtraField> field);

  // Large directories keep hundreds of thousands of entries, so an entry is
  // small: what few entries have (an AppleDouble companion, an extra field
  // object given from outside, a failure message) lives in d, keyed by the
  // entry, and the flags are bits.
  std::shared_ptr<ZipArchiveData> d;
  MemoryBlock header;
  const char* stored = nullptr;
  std::uint16_t zipEncNameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t zipEncCommentLength = 0;
  bool isFolder : 1 = false;
  bool lockFiles : 1 = false;
  bool supportMB1 : 1 = false;
  bool thisIsTheAppleDoubleEntry : 1 = false;
  bool z_hasDittoName : 1 = false;
  bool hasAppleDoubleEntry : 1 = false;  // in d->appleDoubleEntries
  bool hasExtraObject : 1 = false;       // in d->extraFieldObjects
  bool hasError : 1 = false;             // in d->entryErrors
  DataEnd dataEnd : 2 = DataEnd::Recorded;
};

}  // namespace velmar
