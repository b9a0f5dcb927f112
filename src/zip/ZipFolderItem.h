#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FolderItem.h"
#include "zip/ZipExtractOptions.h"

namespace velmar {

class ZipArchive;
class ZipArchiveData;
class ZipEntry;

// One node of an archive's folder tree: a distinct path, with the member
// stored under it (none for implicit folders and the root). Nodes hold their
// children strongly and their parent and archive weakly, so a tree never
// keeps its archive alive. Made by ZipArchive::Tree.
class ZipFolderItem : public std::enable_shared_from_this<ZipFolderItem> {
  struct ConstructionKey {
    explicit ConstructionKey() = default;
  };

 public:
  // For make_shared only: nodes are made by the tree itself.
  ZipFolderItem(ConstructionKey, std::weak_ptr<ZipArchive* const> zar, std::weak_ptr<ZipFolderItem> parent,
                std::string name);
  ~ZipFolderItem();
  ZipFolderItem(const ZipFolderItem&) = delete;
  ZipFolderItem& operator=(const ZipFolderItem&) = delete;

  // Navigation. Children, Item and Count are in creation order; Child and
  // HasChild look a name up without regard to letter case, the way CleanName
  // makes it a path component, and find nothing once the archive is gone.
  std::vector<std::shared_ptr<ZipFolderItem>> Children() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(mChildrenArray.size()); }
  // 0-based; nullptr outside 0..Count()-1.
  std::shared_ptr<ZipFolderItem> Item(std::int32_t index) const;
  std::shared_ptr<ZipFolderItem> Child(const std::string& name) const;
  bool HasChild(const std::string& name) const { return Child(name) != nullptr; }
  bool HasChildren() const { return !mChildrenArray.empty(); }
  // nullptr for the root (and once the parent is gone).
  std::shared_ptr<ZipFolderItem> Parent() const { return mParent.lock(); }
  std::shared_ptr<ZipFolderItem> treeRoot();
  // nullptr once the archive object is gone.
  ZipArchive* zar() const;

  // Properties.
  const std::string& Name() const { return mName; }
  bool Directory() const { return mIsFolder; }
  // nullptr for implicit folders and the root.
  std::shared_ptr<ZipEntry> Entry() const { return mEntry; }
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
  // destination: ".." nodes and symbolic links inside it are refused. On false
  // the reason is in LastErrorMessage of the node that failed (the first
  // failing child stops the rest and leaves its ancestors' messages empty).
  // Without options: with the Mac data, and a failed member leaves nothing.
  bool ExtractInto(const FolderItem& destination);
  bool ExtractInto(const FolderItem& destination, bool withMacData);
  bool ExtractInto(const FolderItem& destination, const ZipExtractOptions& options);
  const std::string& LastErrorMessage() const;
  void resetError() {
    if (mUncommon) mUncommon->mErrMsg.clear();
  }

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
  friend class ZipArchive;
  using ChildList = std::vector<std::shared_ptr<ZipFolderItem>>;
  // The nodes themselves are held by mChildrenArray.
  using ChildDict = std::unordered_map<std::string, ZipFolderItem*>;

  // What most nodes lack: large trees are mostly file nodes, which have no
  // children, and few nodes have earlier versions or a failure. Made when
  // first needed.
  struct Uncommon {
    // Keyed by the letter-case-folded CleanName of the child's name.
    ChildDict mChildrenDict;
    std::vector<std::shared_ptr<ZipEntry>> mPrevInstances;
    std::string mErrMsg;
  };

  // The root of a new tree over the archive's entry list.
  static std::shared_ptr<ZipFolderItem> makeTree(const ZipArchive& archive);
  void buildTree(const ZipArchiveData& data);
  // The node at path[0..last], made on the way when create is set; the node
  // itself for last < 0; nullptr when missing or the archive is gone.
  std::shared_ptr<ZipFolderItem> findItem(const std::vector<std::string>& path, std::ptrdiff_t last, bool create);
  // The child registered under key (a childKey), made when there is none.
  std::shared_ptr<ZipFolderItem> createChild(const std::string& name, std::string key);
  std::shared_ptr<ZipFolderItem> childByKey(const std::string& key) const;
  // Takes child, registered under key, out of this node's children.
  void removeChild(const ZipFolderItem& child, const std::string& key);
  void clearChildren();
  Uncommon& uncommon();
  static void setEntry(ZipFolderItem& node, std::shared_ptr<ZipEntry> entry);
  static std::string childKey(const ZipArchiveData& data, const std::string& name);
  bool hasParent() const;
  bool fail(std::string message);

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
  void remove(const ZipArchiveData& data);

  // Visits this node and every node below it, yielding once per node.
  template <typename Visit>
  void walk(Visit visit) const;

  // Extraction steps; each sets this node's message when it fails.
  bool extractTree(const FolderItem& destination, const ZipExtractOptions& options);
  bool openFolder(const FolderItem& destination, bool checkLink);
  bool extractEntry(const FolderItem& destination, const FolderItem& boundary, const ZipExtractOptions& options);
  // This node's destination below the parent's; isNewComponent is false when
  // the node extracts into the parent's destination itself ("" and ".").
  bool destinationBelow(const FolderItem& parentDestination, FolderItem& destination, bool& isNewComponent);

  std::weak_ptr<ZipArchive* const> mZar;
  std::weak_ptr<ZipFolderItem> mParent;
  std::shared_ptr<ZipEntry> mEntry;
  ChildList mChildrenArray;
  std::unique_ptr<Uncommon> mUncommon;
  bool mIsFolder = false;
  std::string mName;
};

}  // namespace velmar
