// Reading an archive every way a caller can, for the archive fuzzers.
#include "ArchiveExercise.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/MemoryBlock.h"
#include "platform/TextEncoding.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFolderItem.h"

namespace velmar::fuzzing {

namespace {

// Volatile, so each addition made by consume is a store the optimiser must keep, and the calls
// whose results feed it cannot be dropped as unused.
volatile std::size_t gSink = 0;

// A member may lack either extra field, and a null pointer is skipped. Both the type/creator/name
// reading and the Unix time reading are tried on the same field, since one field can hold several
// kinds of record.
void readExtraField(const std::shared_ptr<ZipExtraField>& extra) {
  if (!extra) {
    return;
  }
  consume(extra->AsData().size());
  std::string type, creator, name;
  if (extra->GetTypeCreatorName(type, creator, name)) {
    consume(type.size() + creator.size() + name.size());
  }
  std::int32_t access = 0, modification = 0;
  if (extra->GetUnixTimes(access, modification)) {
    // The two times are folded with XOR, so both reads reach the sink through a single value.
    consume(static_cast<std::size_t>(access ^ modification));
  }
}

// Touches every listing accessor of one entry, including the lookups by raw path and by entry, so
// the archive's indexes are queried as well as built.
void listEntry(ZipArchive& archive, const std::shared_ptr<ZipEntry>& entry) {
  std::vector<std::string> path;
  entry->GetPath(path);
  const std::string rawPath = entry->RawPath();
  consume(path.size() + entry->Name().size() + rawPath.size() + entry->Comment().size());
  consume(entry->SameRawPath(rawPath));
  consume(static_cast<std::size_t>(archive.EntryIdxByRawPath(rawPath, 1)));
  consume(static_cast<std::size_t>(archive.IndexOfEntry(entry)));
  consume(entry->Size() ^ entry->CompressedSize() ^ entry->CRC32());
  consume(static_cast<std::size_t>(entry->CompressionMethod() ^ entry->OSMadeBy() ^
                                   entry->ExternalFileAttributes()));
  consume(entry->IsDirectory() + entry->IsEncrypted() + entry->IsTextFile() + entry->CanExtract());
  if (const std::optional<std::int64_t> time = entry->Time()) {
    consume(static_cast<std::size_t>(*time));
  }
  readExtraField(entry->ExtraFieldInCentralDir());
  readExtraField(entry->ExtraField());
}

void readEntry(const std::shared_ptr<ZipEntry>& entry) {
  std::optional<MemoryBlock> macHeader;
  consume(entry->GetMacBinaryHeader(macHeader));
  consume(entry->Verify());
  // Extraction is tried with and without Mac data, so both the plain data path and the merge of
  // forks and companions run; an empty result is simply skipped.
  for (const bool withMacData : {true, false}) {
    if (const std::optional<std::string> data = entry->Extract(withMacData)) {
      consume(data->size());
    }
  }
  consume(entry->ErrorMessage().size());
}

// Every node, iteratively (a name can nest tens of thousands of levels): its
// properties, and each child found again by name and led back to its parent.
// The path of a node without an entry takes a walk to the root, so only the
// upper levels ask for it.
void walkTree(const std::shared_ptr<ZipFolderItem>& root) {
  // Below this depth a node asks for its path only when it carries an entry, which bounds the cost
  // of long chains of folder-only nodes.
  constexpr std::size_t kPathDepth = 64;
  std::vector<std::pair<std::shared_ptr<ZipFolderItem>, std::size_t>> pending{{root, 0}};
  while (!pending.empty()) {
    // The pair is moved out before pop_back; binding to the back element by reference would leave
    // node dangling once it is removed.
    const auto [node, depth] = std::move(pending.back());
    pending.pop_back();
    consume(node->Name().size() + node->Length() + node->Directory() + node->PreviousVersions().size());
    if (node->Entry() || depth < kPathDepth) consume(node->Path().size() + node->RawPath().size());
    for (std::int32_t i = 0; i < node->Count(); ++i) {
      std::shared_ptr<ZipFolderItem> child = node->Item(i);
      consume(node->Child(child->Name()) != nullptr);
      consume(child->Parent() == node);
      pending.emplace_back(std::move(child), depth + 1);
    }
  }
}

}  // namespace

void consume(std::size_t value) { gSink = gSink + value; }

void exerciseArchive(ZipArchive& archive) {
  consume(archive.Comment().size() + archive.IsCorrupted() + archive.UsesAppleDittoFormat());
  consume(archive.AllEntriesAsRawPaths().size());
  // Entries are numbered from 1 up to EntryCount inclusive.
  for (std::int32_t i = 1; i <= archive.EntryCount(); ++i) {
    listEntry(archive, archive.Entry(i));
  }
  // The tree is fetched twice, without and with the rebuild flag, and each result is walked and
  // its totals read.
  for (const bool rebuild : {false, true}) {
    const std::shared_ptr<ZipFolderItem> root = archive.Tree(rebuild);
    walkTree(root);
    consume(root->TotalItemLength() + root->TotalCompressedBytes() +
            static_cast<std::size_t>(root->TotalItemCount()));
  }
  for (std::int32_t i = 1; i <= archive.EntryCount(); ++i) {
    readEntry(archive.Entry(i));
  }
}

void exerciseArchiveBytes(const std::string& bytes, ArchiveReading reading) {
  ZipArchive archive;
  std::shared_ptr<BinaryStream> stream = BinaryStream::OverMemory(bytes);
  const bool scan = reading == ArchiveReading::kScan;
  // Only the scan flag differs between the directory and scan targets. When opening fails, the
  // error text is the only thing left to read.
  if (!archive.Open(stream, false, TextEncoding::UTF8(), scan, true)) {
    consume(archive.ErrorMessage().size());
    return;
  }
  exerciseArchive(archive);
  archive.Close();
}

}  // namespace velmar::fuzzing
