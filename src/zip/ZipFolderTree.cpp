// Building an archive's folder tree: every node in one array, children found through a shared index.
#include "zip/ZipFolderTree.h"

#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/TextCompare.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderItem.h"

namespace velmar {

namespace {

constexpr std::uint32_t kMaxNameLength = (1u << 30) - 1;  // the width of Node::nameLength

}  // namespace

ZipFolderTree::ZipFolderTree(ConstructionKey, std::weak_ptr<ZipArchive* const> zar) : mZar(std::move(zar)) {
  // The first node, at index 0, is the root: no parent, an empty name, a folder and no entry.
  mNodes.push_back(Node{.parent = kNoNode,
                        .nameOffset = 0,
                        .nameLength = 0,
                        .isFolder = true,
                        .detached = false,
                        .entry = kNoEntry,
                        .hash = 0});
}

std::shared_ptr<ZipFolderItem> ZipFolderTree::makeTree(const ZipArchive& archive) {
  auto tree = std::make_shared<ZipFolderTree>(ConstructionKey(), archive.SelfReference());
  const ZipArchiveData& data = *archive.z_data();
  tree->mEntries.reserve(data.entries_1.size());
  // Entries are placed from index 1 of entries_1 on, yielding after each one.
  for (std::size_t i = 1; i < data.entries_1.size(); ++i) {
    tree->place(data, data.entries_1[i]);
    Yield();
  }
  return tree->handle(kRoot);
}

std::shared_ptr<ZipFolderItem> ZipFolderTree::handle(NodeId node) {
  // try_emplace leaves an empty weak pointer for an unknown node, so one lock covers both a new
  // node and one whose handle has gone; while a handle lives, each call returns that same object.
  const auto [known, isNew] = mHandles.try_emplace(node);
  if (std::shared_ptr<ZipFolderItem> live = known->second.lock()) return live;
  try {
    auto made = std::make_shared<ZipFolderItem>(ZipFolderItem::ConstructionKey(), shared_from_this(), node);
    known->second = made;
    return made;
  } catch (const std::bad_alloc&) {
    // No empty entry is left behind when the handle cannot be made.
    mHandles.erase(known);
    throw;
  }
}

void ZipFolderTree::forgetHandle(NodeId node) {
  const auto found = mHandles.find(node);
  // Erased only when expired, so an entry that already points to a newer live handle for the node
  // is kept.
  if (found != mHandles.end() && found->second.expired()) mHandles.erase(found);
}

ZipArchive* ZipFolderTree::zar() const {
  const auto archive = mZar.lock();
  return archive ? *archive : nullptr;
}

std::string_view ZipFolderTree::name(NodeId node) const {
  const Node& n = mNodes[node];
  // All names live in one string; a node holds only its offset and length there.
  return std::string_view(mNames).substr(n.nameOffset, n.nameLength);
}

const std::shared_ptr<ZipEntry>& ZipFolderTree::entry(NodeId node) const {
  // A static empty pointer lets nodes without an entry be answered by reference too.
  static const std::shared_ptr<ZipEntry> none;
  const std::uint32_t slot = mNodes[node].entry;
  return slot == kNoEntry ? none : mEntries[slot];
}

std::vector<std::shared_ptr<ZipEntry>> ZipFolderTree::previousVersions(NodeId node) const {
  const auto found = mPreviousVersions.find(node);
  return found == mPreviousVersions.end() ? std::vector<std::shared_ptr<ZipEntry>>() : found->second;
}

std::span<const ZipFolderTree::NodeId> ZipFolderTree::children(NodeId node) {
  // Rebuilt lazily after addNode or detach. The span points into mChildren, so it holds only until
  // the next rebuild replaces that array.
  if (mChildrenStale) rebuildChildren();
  return std::span<const NodeId>(mChildren).subspan(mChildStart[node], mChildStart[node + 1] - mChildStart[node]);
}

// A counting sort by parent: going through the nodes in order keeps each
// folder's children in creation order. mChildStart serves as the fill cursor
// and is shifted back afterwards, so no second array is needed.
void ZipFolderTree::rebuildChildren() {
  std::vector<NodeId>().swap(mChildren);
  std::vector<NodeId>().swap(mChildStart);
  const std::size_t count = mNodes.size();
  // The root, having no parent, and detached nodes are not listed.
  const auto isListed = [](const Node& node) { return node.parent != kNoNode && !node.detached; };
  std::vector<NodeId> start(count + 1, 0);
  for (const Node& node : mNodes) {
    if (isListed(node)) ++start[node.parent + 1];
  }
  // Example: nodes 1 and 3 under the root and node 2 under node 1 give counts [0,2,1,0,0], then
  // starts [0,2,3,3,3].
  for (std::size_t i = 1; i <= count; ++i) start[i] += start[i - 1];
  std::vector<NodeId> children(start[count]);
  for (NodeId id = 0; id < count; ++id) {
    const Node& node = mNodes[id];
    // Each placement advances the parent's cursor; the example ends with [2,3,3,3,3], each start
    // now where the next folder's range begins.
    if (isListed(node)) children[start[node.parent]++] = id;
  }
  // Shifting one place right and zeroing the first restores [0,2,3,3,3]: the root's children are 1
  // and 3, node 1's child is 2.
  for (std::size_t i = count; i > 0; --i) start[i] = start[i - 1];
  start[0] = 0;
  mChildStart = std::move(start);
  mChildren = std::move(children);
  mChildrenStale = false;
}

ZipFolderTree::NodeId ZipFolderTree::child(const ZipArchiveData& data, NodeId parent, const std::string& name) const {
  const std::string key = keyOf(data, name);
  return findChild(data, parent, name, key, hashOf(parent, key));
}

ZipFolderTree::NodeId ZipFolderTree::place(const ZipArchiveData& data, const std::shared_ptr<ZipEntry>& entry) {
  std::vector<std::string> path;
  entry->GetPath(path);
  NodeId node = kRoot;
  for (const std::string& component : path) {
    // Every node the path passes through becomes a folder; the last node becomes one only when its
    // entry is a directory.
    mNodes[node].isFolder = true;
    node = childOrNew(data, node, component);
  }
  setEntry(node, entry);
  return node;
}

void ZipFolderTree::detach(NodeId node) {
  // A detached node keeps its place in mNodes and in the index; lookups and the children lists
  // skip it.
  mNodes[node].detached = true;
  mChildrenStale = true;
}

const std::string& ZipFolderTree::errorMessage(NodeId node) const {
  static const std::string none;
  const auto found = mErrors.find(node);
  return found == mErrors.end() ? none : found->second;
}

void ZipFolderTree::setErrorMessage(NodeId node, std::string message) { mErrors[node] = std::move(message); }

ZipFolderTree::NodeId ZipFolderTree::childOrNew(const ZipArchiveData& data, NodeId parent, const std::string& name) {
  const std::string key = keyOf(data, name);
  const std::uint32_t hash = hashOf(parent, key);
  const NodeId found = findChild(data, parent, name, key, hash);
  return found != kNoNode ? found : addNode(parent, name, hash);
}

ZipFolderTree::NodeId ZipFolderTree::findChild(const ZipArchiveData& data, NodeId parent, std::string_view childName,
                                               std::string_view key, std::uint32_t hash) const {
  return mIndex.find(hash, [&](NodeId candidate) {
    const Node& node = mNodes[candidate];
    // Stored hash and parent filter cheaply; the exact name is tried before the cleaned,
    // case-folded key, which costs a conversion per candidate.
    return node.hash == hash && node.parent == parent && !node.detached &&
           (name(candidate) == childName || keyOf(data, name(candidate)) == key);
  });
}

ZipFolderTree::NodeId ZipFolderTree::addNode(NodeId parent, std::string_view name, std::uint32_t hash) {
  // kNoNode is the sentinel, so node ids must stay below it; name lengths must fit the 30-bit
  // field and name offsets 32 bits.
  if (mNodes.size() >= kNoNode || name.size() > kMaxNameLength ||
      mNames.size() + name.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw OutOfMemoryError("The folder tree has grown too large");
  }
  const auto id = static_cast<NodeId>(mNodes.size());
  const auto offset = static_cast<std::uint32_t>(mNames.size());
  // The name is appended first so the node's offset already points at it.
  mNames.append(name);
  try {
    mNodes.push_back(Node{.parent = parent,
                          .nameOffset = offset,
                          .nameLength = static_cast<std::uint32_t>(name.size()),
                          .isFolder = false,
                          .detached = false,
                          .entry = kNoEntry,
                          .hash = hash});
    mIndex.insert(hash, id, [this](NodeId node) { return mNodes[node].hash; });
  } catch (const std::bad_alloc&) {
    // No node without its name and its place in the index.
    if (mNodes.size() > id) mNodes.pop_back();
    mNames.resize(offset);
    throw;
  }
  mChildrenStale = true;
  return id;
}

void ZipFolderTree::setEntry(NodeId id, const std::shared_ptr<ZipEntry>& entry) {
  Node& node = mNodes[id];
  if (entry->IsDirectory()) node.isFolder = true;
  // The first member with this path takes a new slot in mEntries.
  if (node.entry == kNoEntry) {
    mEntries.push_back(entry);
    node.entry = static_cast<std::uint32_t>(mEntries.size() - 1);
    return;
  }
  // A later member with the same path takes the slot and the one before goes to the end of the
  // previous versions: three members "a/b" leave the third here and [first, second] there.
  mPreviousVersions[id].push_back(std::move(mEntries[node.entry]));
  mEntries[node.entry] = entry;
}

std::string ZipFolderTree::keyOf(const ZipArchiveData& data, std::string_view name) {
  return FoldCase(data.cleanName(std::string(name)));
}

std::uint32_t ZipFolderTree::hashOf(NodeId parent, std::string_view key) {
  // Multiplying the parent in makes one name hash differently under different folders.
  std::uint64_t hash = std::hash<std::string_view>()(key) ^ (parent * 0x9E3779B97F4A7C15ull);
  // A 64-bit finaliser, so that the low bits the table uses depend on all of them.
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93ull;
  hash ^= hash >> 32;
  return static_cast<std::uint32_t>(hash);
}

}  // namespace velmar
