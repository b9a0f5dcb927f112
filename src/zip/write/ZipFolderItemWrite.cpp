// Writing below a folder node of an archive's tree: new folders, files and folder contents, deleting.
#include <ctime>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Yield.h"
#include "streams/StringReader.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderItem.h"
#include "zip/ZipFolderTree.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

// Files keep their resource fork (as MacBinary); folders are stored whole,
// invisible items included, aliases as they are.
constexpr std::int32_t kMacMode = ZipArchive::kMacModeForksAsMacBinary;
constexpr std::int32_t kAliasHandling = 0;
constexpr bool kIncludeInvisible = true;

// The clock is read afresh for each call, so every member gets the time it was added.
std::optional<std::int64_t> now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

// The node must be an open, writable archive folder. The prefix is RawPath plus '/', so "docs"
// gives "docs/", while an empty path stays empty.
ZipArchive* ZipFolderItem::prepareStore(std::string& prefix) {
  resetError();
  ZipArchive* archive = zar();
  if (!archive || !archive->IsOpen()) {
    fail("The archive is not open");
    return nullptr;
  }
  if (!archive->IsWritable()) {
    fail("Archive was opened read-only");
    return nullptr;
  }
  if (!Directory()) {
    fail("Only a folder can hold other items");
    return nullptr;
  }
  prefix = RawPath();
  if (!prefix.empty()) prefix += '/';
  return archive;
}

// New members are placed from the root by their stored paths, the way the
// tree was built, so they land under this node.
std::shared_ptr<ZipFolderItem> ZipFolderItem::adoptEntries(const ZipArchive& archive, std::int32_t first) {
  const ZipArchiveData& data = *archive.z_data();
  NodeId firstNode = ZipFolderTree::kNoNode;
  // Indexes are 1-based, so the range runs through EntryCount inclusive. The handle of the first
  // placed node is returned, or null when nothing new arrived.
  for (std::int32_t i = first; i <= archive.EntryCount(); ++i) {
    const NodeId node = mTree->place(data, archive.Entry(i));
    if (firstNode == ZipFolderTree::kNoNode) firstNode = node;
    Yield();
  }
  return firstNode == ZipFolderTree::kNoNode ? nullptr : mTree->handle(firstNode);
}

template <typename Add>
bool ZipFolderItem::store(ZipArchive& archive, std::shared_ptr<ZipFolderItem>& node, Add add) {
  // This is the index the next added member will get.
  const std::int32_t first = archive.EntryCount() + 1;
  const bool added = add();
  // Adopting runs even when add failed, so members added before the failure still appear in the
  // tree.
  node = adoptEntries(archive, first);
  // On failure, the archive's message becomes this node's error and false is returned.
  return added || fail(archive.ErrorMessage());
}

template <typename Add>
std::shared_ptr<ZipFolderItem> ZipFolderItem::storeNamed(const std::string& name, const char* suffix, Add add) {
  try {
    std::string prefix;
    ZipArchive* archive = prepareStore(prefix);
    if (!archive) return nullptr;
    if (name.empty()) {
      fail("Name must not be empty");
      return nullptr;
    }
    // The name is cleaned before joining. A "/" suffix stores the path as a folder.
    const std::string path = prefix + archive->CleanName(name) + suffix;
    std::shared_ptr<ZipFolderItem> node;
    if (!store(*archive, node, [&] { return add(*archive, path); })) return nullptr;
    return node;
  } catch (const RuntimeError&) {
    fail("Internal error (exception)");
    return nullptr;
  }
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::CreateEmptyFolder(const std::string& name) {
  resetError();
  // Only an existing folder child is reused. A file child of that name does not stop a new folder
  // being added.
  if (auto existing = Child(name); existing && existing->Directory()) return existing;
  return storeNamed(name, "/", [](ZipArchive& archive, const std::string& path) {
    return archive.AddItemByStreams(nullptr, 0, nullptr, 0, std::nullopt, path, nullptr, now()) > 0;
  });
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::StoreStringAsFile(const std::string& name, const std::string& bytes) {
  // The size is checked before the cast, so the 32-bit length passed below is exact.
  if (bytes.size() > ZipFormat::kMaxZip32Value) {
    fail("The data is too large for a member");
    return nullptr;
  }
  return storeNamed(name, "", [&](ZipArchive& archive, const std::string& path) {
    StringReader reader(bytes);
    return archive.AddItemByStreams(&reader, static_cast<std::uint32_t>(bytes.size()), nullptr, 0, std::nullopt, path,
                                    nullptr, now()) > 0;
  });
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::StoreFile(const FolderItem& file) {
  return storeNamed(file.Name(), "", [&](ZipArchive& archive, const std::string& path) {
    return archive.AddItemWithRawPath(file, path, kMacMode) > 0;
  });
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::StoreFolderItem(const FolderItem& item) {
  if (!item.IsFolder()) return StoreFile(item);
  return storeNamed(item.Name(), "/", [&](ZipArchive& archive, const std::string& path) {
    // The folder's own member goes first. If it fails, && skips adding the contents.
    return archive.AddItemWithRawPath(item, path, kMacMode) > 0 &&
           archive.AddFolderContents(item, path, kMacMode, kAliasHandling, kIncludeInvisible);
  });
}

bool ZipFolderItem::StoreFolderContents(const FolderItem& folder) {
  try {
    std::string prefix;
    ZipArchive* archive = prepareStore(prefix);
    if (!archive) return false;
    std::shared_ptr<ZipFolderItem> node;
    // The contents go straight under this node's prefix. Only success is returned, so the first
    // new node is unused.
    return store(*archive, node, [&] {
      return archive->AddFolderContents(folder, prefix, kMacMode, kAliasHandling, kIncludeInvisible);
    });
  } catch (const RuntimeError&) {
    return fail("Internal error (exception)");
  }
}

bool ZipFolderItem::DeleteChild(const std::string& name) {
  resetError();
  const std::shared_ptr<ZipFolderItem> child = Child(name);
  if (!child) return fail("No item of that name: " + name);
  if (!child->Delete()) return fail(child->LastErrorMessage());
  return true;
}

// Every member stored under this path or below it goes, earlier versions
// included; the list is walked from its end so the indexes still to come
// stay valid.
bool ZipFolderItem::Delete() {
  resetError();
  try {
    ZipArchive* archive = zar();
    if (!archive || !archive->IsOpen()) return fail("The archive is not open");
    if (!archive->IsWritable()) return fail("Archive was opened read-only");

    std::unordered_set<const ZipEntry*> doomed;
    // Each node's current entry is collected, along with every earlier version of it, so all of
    // them are removed.
    walk([&](NodeId node) {
      if (const std::shared_ptr<ZipEntry>& entry = mTree->entry(node)) doomed.insert(entry.get());
      for (const auto& previous : mTree->previousVersions(node)) doomed.insert(previous.get());
    });
    // RemoveEntry erases from the list, shifting later indexes down, which is why the loop counts
    // downward.
    for (std::int32_t i = archive->EntryCount(); i >= 1; --i) {
      if (doomed.count(archive->Entry(i).get()) > 0 && !archive->RemoveEntry(i)) {
        return fail(archive->ErrorMessage());
      }
      Yield();
    }
    // The tree changes only after every removal succeeded. An earlier failure leaves the nodes in
    // place, even though some members are already gone.
    remove();
    return true;
  } catch (const RuntimeError&) {
    return fail("Internal error (exception)");
  }
}

// The root stays, emptied.
void ZipFolderItem::remove() {
  if (hasParent()) {
    mTree->detach(mNode);
    return;
  }
  const std::span<const NodeId> children = mTree->children(mNode);
  // The children are copied first, because detaching changes the list the span views.
  for (const NodeId child : std::vector<NodeId>(children.begin(), children.end())) mTree->detach(child);
}

}  // namespace velmar
