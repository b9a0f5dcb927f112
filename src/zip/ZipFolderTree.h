// ZipFolderTree: the storage behind an archive's folder tree, every node in one array.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zip/ZipFolderChildIndex.h"

namespace velmar {

class ZipArchive;
class ZipArchiveData;
class ZipEntry;
class ZipFolderItem;

// The nodes of one folder tree, numbered in the order they were made: the
// root is node 0, and a folder's children are its nodes in creation order.
// Names live in one shared buffer, children are found through one index for
// the whole tree, and what few nodes have (earlier versions, a failure, a
// live handle) is kept in tables beside the nodes. Nodes are only ever
// appended; a deleted node is detached from its parent and kept, so that
// handles to it stay valid. ZipFolderItem is the public handle on a node.
class ZipFolderTree : public std::enable_shared_from_this<ZipFolderTree> {
  struct ConstructionKey {
    explicit ConstructionKey() = default;
  };

 public:
  using NodeId = std::uint32_t;
  static constexpr NodeId kRoot = 0;
  static constexpr NodeId kNoNode = ZipFolderChildIndex::kNone;

  // For make_shared only: trees are made by makeTree.
  ZipFolderTree(ConstructionKey, std::weak_ptr<ZipArchive* const> zar);
  ZipFolderTree(const ZipFolderTree&) = delete;
  ZipFolderTree& operator=(const ZipFolderTree&) = delete;

  // The root handle of a new tree over the archive's entry list.
  static std::shared_ptr<ZipFolderItem> makeTree(const ZipArchive& archive);

  // The live handle on node, or a new one: a node has one handle at a time,
  // so handles on the same node compare equal.
  std::shared_ptr<ZipFolderItem> handle(NodeId node);
  // Called by a handle that goes away.
  void forgetHandle(NodeId node);
  // nullptr once the archive object is gone.
  ZipArchive* zar() const;

  NodeId parent(NodeId node) const { return mNodes[node].parent; }
  std::string_view name(NodeId node) const;
  bool isFolder(NodeId node) const { return mNodes[node].isFolder; }
  // nullptr for implicit folders and the root.
  const std::shared_ptr<ZipEntry>& entry(NodeId node) const;
  // Oldest first.
  std::vector<std::shared_ptr<ZipEntry>> previousVersions(NodeId node) const;
  // In creation order; valid until the tree changes (a node added or detached).
  std::span<const NodeId> children(NodeId node);
  // The child registered under the key of name; kNoNode when there is none.
  NodeId child(const ZipArchiveData& data, NodeId parent, const std::string& name) const;

  // Puts entry into the node of its path, made on the way with the folders
  // above it as needed; an entry there before becomes an earlier version.
  NodeId place(const ZipArchiveData& data, const std::shared_ptr<ZipEntry>& entry);
  // Takes node out of its parent's children; it keeps its own.
  void detach(NodeId node);

  // The message of the last failure on node; "" when there is none.
  const std::string& errorMessage(NodeId node) const;
  void setErrorMessage(NodeId node, std::string message);
  void clearErrorMessage(NodeId node) { mErrors.erase(node); }

 private:
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

  struct Node {
    NodeId parent;             // kNoNode for the root
    std::uint32_t nameOffset;  // in mNames
    std::uint32_t nameLength : 30;
    std::uint32_t isFolder : 1;
    std::uint32_t detached : 1;  // taken out of its parent's children
    std::uint32_t entry;         // in mEntries; kNoEntry without one
    std::uint32_t hash;          // of parent and key, for mIndex
  };

  // The child of parent under name's key, made when there is none.
  NodeId childOrNew(const ZipArchiveData& data, NodeId parent, const std::string& name);
  // name is the child's name as given, key its key: a child of the same
  // name needs no key of its own made.
  NodeId findChild(const ZipArchiveData& data, NodeId parent, std::string_view name, std::string_view key,
                   std::uint32_t hash) const;
  NodeId addNode(NodeId parent, std::string_view name, std::uint32_t hash);
  void setEntry(NodeId node, const std::shared_ptr<ZipEntry>& entry);
  // Lays the children of every node out again, in one array.
  void rebuildChildren();
  // Children are registered under the letter-case-folded CleanName of their name.
  static std::string keyOf(const ZipArchiveData& data, std::string_view name);
  static std::uint32_t hashOf(NodeId parent, std::string_view key);

  std::weak_ptr<ZipArchive* const> mZar;
  std::deque<Node> mNodes;  // grows without moving what it holds
  std::string mNames;
  std::vector<std::shared_ptr<ZipEntry>> mEntries;
  ZipFolderChildIndex mIndex;
  // Node n's children are mChildren[mChildStart[n] .. mChildStart[n + 1]).
  std::vector<NodeId> mChildStart;
  std::vector<NodeId> mChildren;
  bool mChildrenStale = true;
  std::unordered_map<NodeId, std::vector<std::shared_ptr<ZipEntry>>> mPreviousVersions;
  std::unordered_map<NodeId, std::string> mErrors;
  std::unordered_map<NodeId, std::weak_ptr<ZipFolderItem>> mHandles;
};

}  // namespace velmar
