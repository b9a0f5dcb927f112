// ZipFolderItem: the public handle on one node of an archive's folder tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "zip/ExtractionOptions.h"
#include "zip/ZipEntry.h"

namespace velmar {

class ZipArchive;
class ZipEntry;
class ZipFolderTree;

// One node of an archive's folder tree: a distinct path, with the member
// stored under it (none for implicit folders and the root). A light handle
// on a node of the tree's storage (ZipFolderTree), made when asked for: the
// handles of one node at one time are the same object. Handles keep their
// tree's storage alive but not the archive, so a handle whose archive is
// gone can no longer look up children or reach its parent. A handle goes
// with its last shared_ptr, so keep that, not a reference or a raw pointer.
// Made by ZipArchive::Tree and by the navigation below.
class ZipFolderItem {
  struct ConstructionKey {
    explicit ConstructionKey() = default;
  };

 public:
  // For make_shared only: handles are made by the tree itself.
  ZipFolderItem(ConstructionKey, std::shared_ptr<ZipFolderTree> tree, std::uint32_t node);
  ~ZipFolderItem();
  ZipFolderItem(const ZipFolderItem&) = delete;
  ZipFolderItem& operator=(const ZipFolderItem&) = delete;

  // Navigation. Children, Item and Count are in creation order; Child and
  // HasChild look a name up without regard to letter case, the way CleanName
  // makes it a path component, and find nothing once the archive is gone.
  std::vector<std::shared_ptr<ZipFolderItem>> Children() const;
  std::int32_t Count() const;
  // 0-based; nullptr outside 0..Count()-1.
  std::shared_ptr<ZipFolderItem> Item(std::int32_t index) const;
  std::shared_ptr<ZipFolderItem> Child(const std::string& name) const;
  bool HasChild(const std::string& name) const { return Child(name) != nullptr; }
  bool HasChildren() const { return Count() > 0; }
  // nullptr for the root and once the archive is gone.
  std::shared_ptr<ZipFolderItem> Parent() const;
  std::shared_ptr<ZipFolderItem> treeRoot();
  // nullptr once the archive object is gone.
  ZipArchive* zar() const;

  // Properties.
  const std::string& Name() const { return mName; }
  bool Directory() const;
  // nullptr for implicit folders and the root.
  std::shared_ptr<ZipEntry> Entry() const;
  // Earlier members stored under the same path, oldest first.
  std::vector<std::shared_ptr<ZipEntry>> PreviousVersions() const;
  // The entry's path components; without an entry the node names from below the root.
  std::vector<std::string> Path() const;
  std::string RawPath() const;
  // The entry's uncompressed size; 0 for folders and nodes without an entry.
  std::uint64_t Length() const;
  std::optional<std::int64_t> ModificationDate() const;

  // Sums over the whole subtree, computed on every call. A folder's own
  // entry counts for nothing; TotalItemCount counts this node unless it is the root.
  std::uint64_t TotalItemLength() const;
  std::uint64_t TotalCompressedBytes() const;
  std::int32_t TotalItemCount() const;

  // Extracts this node as destination (not into it): a file node becomes the
  // file, a folder node the folder with its contents below it; for the root,
  // destination receives the top-level items. Nothing is written outside
  // destination: ".." nodes and symbolic links inside it are refused, and
  // members that resolve to destination itself leave it as it is. On false
  // the reason is in LastErrorMessage of the node that failed (the first
  // failing child stops the rest, unless options say to go on, and leaves
  // its ancestors' messages empty).
  bool ExtractInto(const FolderItem& destination);
  bool ExtractInto(const FolderItem& destination, const ExtractionOptions& options);
  const std::string& LastErrorMessage() const;
  void resetError();

  // Writing below a folder node, in an archive open for writing. New members
  // appear as nodes under this one; on failure the result is false or
  // nullptr and LastErrorMessage says why.

  // Stores the folder member "name/"; an existing folder child is returned as it is.
  std::shared_ptr<ZipFolderItem> CreateEmptyFolder(const std::string& name);
  bool DeleteChild(const std::string& name);
  // Removes the members of this node and of every node below it, and the node.
  bool Delete();
  // The items inside folder, with their Mac data, below this node.
  bool StoreFolderContents(const FolderItem& folder);
  // A file, or a folder with everything inside it, under its own name.
  std::shared_ptr<ZipFolderItem> StoreFolderItem(const FolderItem& item);
  std::shared_ptr<ZipFolderItem> StoreFile(const FolderItem& file);
  std::shared_ptr<ZipFolderItem> StoreStringAsFile(const std::string& name, const std::string& bytes);

 private:
  friend class ZipFolderTree;
  using NodeId = std::uint32_t;

  bool hasParent() const;
  bool fail(std::string message) { return failAt(mNode, std::move(message)); }
  bool failAt(NodeId node, std::string message);

  // Writing side (ZipFolderItemWrite.cpp).
  // The writable archive and the path prefix of members below this node;
  // nullptr with the message set when this node cannot take members.
  ZipArchive* prepareStore(std::string& prefix);
  // Adds the entries from index first on to the tree; the node of the
  // first of them, or nullptr when there are none.
  std::shared_ptr<ZipFolderItem> adoptEntries(const ZipArchive& archive, std::int32_t first);
  // Runs add (false on failure, with the archive's message) and adopts what
  // it added, also on failure; node gets the first new node.
  template <typename Add>
  bool store(ZipArchive& archive, std::shared_ptr<ZipFolderItem>& node, Add add);
  // Stores the member prefix + CleanName(name) + suffix through add(archive, path).
  template <typename Add>
  std::shared_ptr<ZipFolderItem> storeNamed(const std::string& name, const char* suffix, Add add);
  // Takes this node out of its parent; the root is emptied instead.
  void remove();

  // Visits this node and every node below it, yielding once per node.
  void walk(const std::function<void(NodeId)>& visit) const;

  // Extraction steps; each sets the message of the node it works on when it fails.
  bool extractTree(const FolderItem& destination, const ExtractionOptions& options);
  // Failed, with the node's message set, when the folder is neither made nor found.
  FolderItem::FolderCreation openFolder(NodeId node, const FolderItem& destination, bool checkLink);
  bool extractEntry(NodeId node, const FolderItem& destination, const FolderItem& boundary,
                    const ExtractionOptions& options,
                    ZipEntry::DestinationFolder folder = ZipEntry::DestinationFolder::Unknown);
  // The node's destination below its parent's; isNewComponent is false when
  // the node extracts into the parent's destination itself ("" and ".").
  bool destinationBelow(NodeId node, const FolderItem& parentDestination, FolderItem& destination,
                        bool& isNewComponent);

  std::shared_ptr<ZipFolderTree> mTree;
  NodeId mNode;
  std::string mName;  // a copy: a node's name never changes
};

}  // namespace velmar
