#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"
#include "platform/TextEncoding.h"
#include "zip/ZipConfig.h"
#include "zip/write/SavedDirectory.h"

namespace velmar {

class SeqDataInputStream;
class ZipArchiveData;
class ZipEntry;
class ZipExtraField;
class ZipSeqOutputStream;
class ZipFolderItem;
class ZipProgressNotifier;
class ZStream;
class IStreamWriter;

// An archive opened from a file or a stream. Reading never changes it; an
// archive opened for writing writes its central directory back on Flush and
// Close. Failures return false and leave a message in ErrorMessage.
class ZipArchive {
 public:
  ZipArchive();
  // Closes; deletes a file this object created when closing it fails.
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool Open(std::shared_ptr<BinaryStream> stream, bool write, const TextEncoding& encoding, bool scanLocalHeaders,
            bool mergeAppleDouble);
  bool Open(const FolderItem& file, bool write, const TextEncoding& encoding, bool scanLocalHeaders,
            bool mergeAppleDouble);
  bool Open(const FolderItem& file, bool write);
  bool Close();
  // Writes the directory now.
  bool Flush();

  bool IsOpen() const;
  bool IsCorrupted() const { return centralDirCorrupted; }
  bool IsWritable() const;
  const std::string& ErrorMessage() const { return errmsg; }
  // The stored comment bytes.
  const std::string& Comment() const { return comment_; }

  // Entry access; RuntimeError before a directory was read.
  std::int32_t EntryCount() const;
  // 1-based; OutOfBoundsError outside 1..EntryCount.
  std::shared_ptr<ZipEntry> Entry(std::int32_t index) const;
  std::int32_t EntryIdxByRawPath(const std::string& rawPath, std::int32_t startIndex) const;
  std::int32_t IndexOfEntry(const std::shared_ptr<ZipEntry>& entry) const;
  std::vector<std::string> AllEntriesAsRawPaths() const;
  // RuntimeError for an archive opened from a stream.
  std::uint64_t ArchiveSize() const;
  bool UsesAppleDittoFormat() const;
  // The folder tree, built on first use or when rebuild is set; RuntimeError
  // before a directory was read.
  std::shared_ptr<ZipFolderItem> Tree(bool rebuild);
  // Expires when this archive goes away, so tree nodes never outlive it unknowingly.
  std::weak_ptr<ZipArchive* const> SelfReference() const { return mSelfReference; }

  std::shared_ptr<ZipProgressNotifier> ProgressMonitor() const;
  void SetProgressMonitor(std::shared_ptr<ZipProgressNotifier> monitor);

  // Names.
  std::string CleanName(const std::string& name) const;
  bool IsValidName(const std::string& name) const;
  std::string RawPath(const std::vector<std::string>& components) const;
  std::string RawPath(const FolderItem& base, const FolderItem& item) const;

  // What the adding operations return when they add nothing; success is the
  // 1-based index of the new entry. The values are those callers and
  // progress monitors (ItemFailed) have always seen.
  enum AddResult : std::int32_t {
    kNothingAdded = 0,       // read-only archive, aborted
    kAddException = -1,      // misuse of the interface, or a failed walk of a folder
    kAddFailed = -2,         // a read, write or internal failure
    kSourceNotOpened = -38,  // a source could not be opened or is no file, folder or link
    kEmptyName = -50,
  };

  // How the adding operations store a file's Mac data (their macMode).
  enum MacMode : std::int32_t {
    kMacModePlain = 0,             // the data fork only, never MacBinary
    kMacModeForksAsMacBinary = 1,  // MacBinary for a file that has a resource fork
    kMacModeAllAsMacBinary = 2,    // MacBinary for every file
  };

  // Adding members: the index of the new entry, or an AddResult.
  std::int32_t AddItemToRoot(const FolderItem& item, std::int32_t macMode, bool compress);
  std::int32_t AddItemWithRawPath(const FolderItem& item, const std::string& path, std::int32_t macMode);
  std::int32_t AddItemByStreams(SeqDataInputStream* dataIn, std::uint32_t dataLength, SeqDataInputStream* rsrcIn,
                                std::uint32_t rsrcLength, const std::optional<MemoryBlock>& macHeader,
                                const std::string& name, std::shared_ptr<ZipExtraField> extra,
                                std::optional<std::int64_t> date);
  // Adds what folder holds below path; compress false stores every member.
  // aliasHandling has no effect here: this system has no Finder aliases
  // (symbolic links are stored as links).
  bool AddFolderContents(const FolderItem& folder, const std::string& path, std::int32_t macMode,
                         std::int32_t aliasHandling, bool includeInvisible, bool compress = true);
  std::int32_t AddFakeDuplicate(const std::shared_ptr<ZipEntry>& entry, const std::string& name,
                                std::optional<std::int64_t> date, std::shared_ptr<ZipExtraField> extra);
  std::int64_t CalcItemSize(const FolderItem& item, std::int32_t macMode);
  std::int64_t CalcFolderSize(const FolderItem& folder, std::int32_t macMode, std::int32_t aliasHandling,
                              bool includeInvisible);
  // A 128-byte MacBinary III header; an empty block (ErrorMessage says why)
  // when it cannot be made, as for an empty name.
  MemoryBlock MakeMacBinaryHeader(const FolderItem& item);
  MemoryBlock MakeMacBinaryHeader(const FolderItem& item, std::uint64_t dataLength, std::uint32_t rsrcLength,
                                  const std::string& name);
  MemoryBlock MakeMacBinaryHeader(std::uint64_t dataLength, std::uint32_t rsrcLength, const std::string& name,
                                  const std::string& type, const std::string& creator,
                                  std::optional<std::int64_t> created, std::optional<std::int64_t> modified);
  std::shared_ptr<ZipExtraField> MakeZipExtraField(const FolderItem& item);
  std::shared_ptr<ZipExtraField> MakeZipExtraField(const FolderItem& item, const std::string& name);
  std::shared_ptr<ZipExtraField> MakeZipExtraField(const std::string& type, const std::string& creator,
                                                   const std::string& name);
  std::shared_ptr<ZipExtraField> MakeZipExtraField(const std::string& rawBytes);
  bool AddMacSpecifica() const { return mAddMacSpecifica; }
  void SetAddMacSpecifica(bool add) { mAddMacSpecifica = add; }
  std::int32_t DefaultOSMadeBy() const;
  void SetDefaultOSMadeBy(std::int32_t value);
  // Starts a new archive on a forward-only output.
  bool OpenForSequentialWriting(std::shared_ptr<ZipSeqOutputStream> output, const TextEncoding& encoding);

  // Maintenance of an archive opened for writing.
  void Mark();
  bool Rollback();
  bool RemoveEntry(std::int32_t index);
  std::shared_ptr<ZipEntry> ReplaceEntry(std::int32_t index, std::shared_ptr<ZipEntry> entry);
  bool Compact();
  void SetComment(const std::string& comment);

  static TextEncoding EncodedAsDOSLatinUS();
  static TextEncoding EncodedAsWinLatin1();
  static TextEncoding EncodedAsUnicode();
  static TextEncoding EncodedAsMacDefault();
  static double Version() { return 3.0303; }

  // Shared state, for the entries and the folder tree.
  const std::shared_ptr<ZipArchiveData>& z_data() const { return d; }

 private:
  // The weak reference that tree nodes hold; it expires with this object.
  std::shared_ptr<ZipArchive* const> mSelfReference = std::make_shared<ZipArchive* const>(this);
  // What the end record says about the central directory.
  struct DirectoryLocation {
    std::uint16_t count = 0;
    std::int32_t size = 0;
  };

  void z_setup();
  void z_noWriteMsg();
  void requireEntriesRead() const;
  void attachStream(std::shared_ptr<BinaryStream> stream);
  void releaseStream();
  // A new, empty archive: open for entries with nothing to read.
  void startEmpty();
  // Reads the directory of the attached stream; releases the stream on failure.
  bool readAttached(bool scanLocalHeaders, bool mergeAppleDouble);
  bool finishOpen(bool write, bool success);
  bool failOpen(const char* message);
  // Runs the steps of an Open; a runtime error in them fails the call.
  bool openGuarded(const std::function<bool()>& steps);
  bool abandonOpen();

  void z_readDirectory(bool scanLocalHeaders, bool mergeAppleDouble, bool& abort);
  // The damaged-archive way in: a forward walk over the local headers.
  void z_scanLocalHeaders(bool mergeAppleDouble, bool& abort);
  // Reads the member whose local header starts at position and moves
  // position past its data; false when the scan ends there.
  bool scanMember(std::uint64_t& position, bool& abort);
  // Searches the data descriptor of the member whose data starts at the
  // stream position; false when none turned up before the end of the stream.
  bool z_findEndOfData(BinaryStream& stream, ZipEntry& entry, bool& abort);
  // True when the descriptor whose signature lies at signatureAt ends a
  // member's data; its values then went into that member's header.
  bool takeDescriptor(const MemoryBlock& descriptor, std::uint64_t dataStart, std::uint64_t signatureAt,
                      ZipEntry& entry);
  // Finds the earlier member of unconfirmed size whose data ends size bytes
  // before position, drops every entry read after it and points entry at it.
  bool z_findPreviousEntry(std::uint32_t size, std::int64_t position, ZipEntry*& entry);
  void reportScanProgress(std::uint64_t done, bool& abort);
  bool findEndOfCentralDirectory(DirectoryLocation& location);
  // The bytes the end record lies in and where in them it starts.
  bool searchEndRecord(std::string& tail, std::size_t& recordStart);
  bool readCentralDirectory(const DirectoryLocation& location);
  bool readDirectoryRecord(std::int32_t& remaining);
  // Refuses members that overlap each other or the directory.
  bool checkMemberLayout(std::size_t firstRead);
  // Reads the name, extra field and comment that follow header in the
  // stream and appends the member to the entry list.
  std::shared_ptr<ZipEntry> appendEntry(MemoryBlock&& header);
  void mergeAppleDoubleEntries(std::size_t firstRead);
  std::string z_pathToEncName(const std::string& rawPath) const;
  ZipConfig::LongFileHeader z_convertShortToLongHeader(const ZipConfig::ShortFileHeader& local) const;

  // Writes the directory when it changed; on failure puts back the one the
  // file had (see ZipArchiveDirectoryWrite.cpp).
  bool z_writeDirectory();
  bool writeDirectoryRecords();
  void putBackSavedDirectory();
  // The merged companions whose member a later member of the same name
  // supersedes: the next open would pair them with that one.
  std::unordered_set<const ZipEntry*> supersededCompanions() const;
  // Appends the entry's central record; false with errmsg set when the entry
  // cannot give its extra field.
  bool appendEntryRecord(ZipEntry& entry, std::string& records);
  std::string endRecord(std::size_t count, std::uint64_t directorySize) const;

  // Moves every member toward the start; moved tells whether any did.
  // False with errmsg set when one could not be moved.
  bool compactMembers(bool& moved);
  // Moves length bytes inside the archive stream toward its start; copied
  // counts what arrived. Throws WriteFailure.
  void z_copy(std::uint64_t from, std::uint64_t to, std::uint64_t length, std::uint64_t& copied);
  void copyBack(std::uint64_t from, std::uint64_t to, std::uint64_t length);
  void writeThrough(std::uint64_t position, std::string_view bytes);
  // Moves the member whose local header is at from to the position to and
  // gives its length in the file; false with errmsg set when its local
  // header is missing or disagrees with central.
  bool compactMember(std::uint64_t from, std::uint64_t to, const MemoryBlock& central, std::uint64_t& length);
  // Writes newHeader at to and moves the rest bytes behind the header;
  // a failed write puts back what moved and throws WriteFailure.
  void moveMember(std::uint64_t from, std::uint64_t to, const std::string& oldHeader, const std::string& newHeader,
                  std::uint64_t rest);
  // A member leaving the list takes its merged AppleDouble companion along.
  void dropCompanion(const std::shared_ptr<ZipEntry>& entry);
  // The name under which a member takes a companion on open: the stored
  // bytes without a trailing "/".
  static std::string_view pairingName(std::string_view storedName);

  // Writes one member at startOfDirInArchive (a forward-only output: at its
  // end) and appends its entry; returns the result codes of the adding
  // operations. Deflates when compress is set and there is data.
  std::int32_t z_zip(SeqDataInputStream* dataIn, std::uint32_t dataLength, SeqDataInputStream* rsrcIn,
                     std::uint32_t rsrcLength, const std::optional<MemoryBlock>& macHeader, const std::string& name,
                     std::optional<std::int64_t> date, std::shared_ptr<ZipExtraField> extra, bool compress);
  // z_zip's work; wroteMember tells whether anything went to the stream.
  std::int32_t zipMember(SeqDataInputStream* dataIn, std::uint32_t dataLength, SeqDataInputStream* rsrcIn,
                         std::uint32_t rsrcLength, const std::optional<MemoryBlock>& macHeader,
                         const std::string& name, std::optional<std::int64_t> date,
                         std::shared_ptr<ZipExtraField> extra, bool compress, bool& wroteMember);
  void takeBackFailedMember();
  std::string writeErrorMessage(int code) const;
  // The deflate stream of the next member, writing into sink: one per
  // archive, restarted for every member.
  ZStream& memberCompressor(IStreamWriter& sink);
  // A 128-byte MacBinary III header; item (optional) supplies Finder flags,
  // lock and script code.
  MemoryBlock z_makeMBHdr(std::uint64_t dataLength, std::uint32_t rsrcLength, const std::string& name,
                          const std::string& type, const std::string& creator, std::optional<std::int64_t> created,
                          std::optional<std::int64_t> modified, const FolderItem* item);
  // The write position: the forward-only output's length when writing
  // sequentially, else the archive stream's position.
  std::uint64_t z_zipStreamPos() const;

  // What an item gives its member (ZipArchiveAddItems.cpp).
  struct ItemContent;
  // Stores a file, link or folder under name; with sizeOnly only the bytes
  // it would feed into its member. Result codes as for AddItemToRoot.
  std::int64_t z_addItem(const FolderItem& item, std::string name, std::int32_t macMode, bool sizeOnly,
                         bool compress);
  // 0 with content filled in, or a failure code with errmsg set.
  std::int64_t readItemContent(const FolderItem& item, std::int32_t macMode, ItemContent& content);
  std::int64_t storeItem(const FolderItem& item, const std::string& name, const ItemContent& content,
                         bool compress);
  // 0 (or the total with sizeOnly) on success, -1 on failure or stop.
  std::int64_t z_addFolderContents(const FolderItem& folder, const std::string& path, std::int32_t macMode,
                                   bool includeInvisible, bool sizeOnly, bool compress);
  // Reports a failed item; true when the walk stops.
  bool z_abort(const FolderItem& item, std::int32_t code, std::string message, bool continuable);

  bool centralDirCorrupted = false;
  std::string comment_;
  std::shared_ptr<ZipArchiveData> d;
  bool entriesRead = false;
  std::string errmsg;
  bool justCreated = false;
  bool mAddMacSpecifica = false;
  std::int64_t markDirStart = 0;
  std::unique_ptr<ZStream> compressor;
  bool marked = false;
  std::int32_t markEntries = 0;
  std::int64_t startOfDirInArchive = 0;
  SavedDirectory mSavedDirectory;
  // appendEntry's buffer, reused from record to record.
  std::string mRecordParts;
  bool writeMode = false;
  bool writeSequentially = false;
};

}  // namespace velmar
