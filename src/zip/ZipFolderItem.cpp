// ZipFolderItem: a handle on one node of an archive's folder tree, with its sums and its extraction.
#include "zip/ZipFolderItem.h"

#include <span>
#include <string_view>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/MacMetadataStore.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderTree.h"

namespace velmar {

using FolderCreation = FolderItem::FolderCreation;

ZipFolderItem::ZipFolderItem(ConstructionKey, std::shared_ptr<ZipFolderTree> tree, NodeId node)
    : mTree(std::move(tree)), mNode(node), mName(mTree->name(mNode)) {}

ZipFolderItem::~ZipFolderItem() { mTree->forgetHandle(mNode); }

std::vector<std::shared_ptr<ZipFolderItem>> ZipFolderItem::Children() const {
  const std::span<const NodeId> children = mTree->children(mNode);
  std::vector<std::shared_ptr<ZipFolderItem>> handles;
  handles.reserve(children.size());
  for (const NodeId child : children) handles.push_back(mTree->handle(child));
  return handles;
}

std::int32_t ZipFolderItem::Count() const { return static_cast<std::int32_t>(mTree->children(mNode).size()); }

std::shared_ptr<ZipFolderItem> ZipFolderItem::Item(std::int32_t index) const {
  const std::span<const NodeId> children = mTree->children(mNode);
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  return mTree->handle(children[static_cast<std::size_t>(index)]);
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::Child(const std::string& name) const {
  ZipArchive* archive = zar();
  if (!archive) return nullptr;
  const NodeId child = mTree->child(*archive->z_data(), mNode, name);
  return child == ZipFolderTree::kNoNode ? nullptr : mTree->handle(child);
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::Parent() const {
  if (!hasParent() || !zar()) return nullptr;
  return mTree->handle(mTree->parent(mNode));
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::treeRoot() { return mTree->handle(ZipFolderTree::kRoot); }

ZipArchive* ZipFolderItem::zar() const { return mTree->zar(); }

bool ZipFolderItem::hasParent() const { return mNode != ZipFolderTree::kRoot; }

bool ZipFolderItem::Directory() const { return mTree->isFolder(mNode); }

std::shared_ptr<ZipEntry> ZipFolderItem::Entry() const { return mTree->entry(mNode); }

std::vector<std::shared_ptr<ZipEntry>> ZipFolderItem::PreviousVersions() const {
  return mTree->previousVersions(mNode);
}

std::vector<std::string> ZipFolderItem::Path() const {
  std::vector<std::string> path;
  if (const std::shared_ptr<ZipEntry>& entry = mTree->entry(mNode)) {
    entry->GetPath(path);
    return path;
  }
  for (NodeId node = mNode; node != ZipFolderTree::kRoot; node = mTree->parent(node)) {
    path.emplace_back(mTree->name(node));
  }
  return {path.rbegin(), path.rend()};
}

std::string ZipFolderItem::RawPath() const {
  const std::vector<std::string> path = Path();
  std::string joined;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) joined += '/';
    joined += path[i];
  }
  return joined;
}

std::uint64_t ZipFolderItem::Length() const {
  const std::shared_ptr<ZipEntry>& entry = mTree->entry(mNode);
  return entry && !entry->IsDirectory() ? entry->Size() : 0;
}

std::optional<std::int64_t> ZipFolderItem::ModificationDate() const {
  const std::shared_ptr<ZipEntry>& entry = mTree->entry(mNode);
  return entry ? entry->Time() : std::nullopt;
}

// Node numbers stay valid whatever the user interface does to the tree
// during Yield; children are looked up afresh for every node.
void ZipFolderItem::walk(const std::function<void(NodeId)>& visit) const {
  std::vector<NodeId> pending{mNode};
  while (!pending.empty()) {
    const NodeId node = pending.back();
    pending.pop_back();
    visit(node);
    const std::span<const NodeId> children = mTree->children(node);
    pending.insert(pending.end(), children.begin(), children.end());
    Yield();
  }
}

std::uint64_t ZipFolderItem::TotalItemLength() const {
  std::uint64_t total = 0;
  walk([&](NodeId node) {
    const std::shared_ptr<ZipEntry>& entry = mTree->entry(node);
    if (!mTree->isFolder(node) && entry) total += entry->Size();
  });
  return total;
}

std::uint64_t ZipFolderItem::TotalCompressedBytes() const {
  std::uint64_t total = 0;
  walk([&](NodeId node) {
    const std::shared_ptr<ZipEntry>& entry = mTree->entry(node);
    if (!mTree->isFolder(node) && entry) total += entry->CompressedSize();
  });
  return total;
}

std::int32_t ZipFolderItem::TotalItemCount() const {
  std::int32_t count = 0;
  walk([&](NodeId node) {
    if (node != ZipFolderTree::kRoot) ++count;
  });
  return count;
}

const std::string& ZipFolderItem::LastErrorMessage() const { return mTree->errorMessage(mNode); }

void ZipFolderItem::resetError() { mTree->clearErrorMessage(mNode); }

bool ZipFolderItem::failAt(NodeId node, std::string message) {
  mTree->setErrorMessage(node, std::move(message));
  return false;
}

bool ZipFolderItem::ExtractInto(const FolderItem& destination) {
  return ExtractInto(destination, ExtractionOptions());
}

bool ZipFolderItem::ExtractInto(const FolderItem& destination, const ExtractionOptions& options) {
  try {
    return extractTree(destination, options);
  } catch (const RuntimeError&) {
    return fail("Internal error (exception)");
  }
}

// Depth first with an explicit stack: "" components extract into their
// parent's folder, so nothing but the 64 KB of a name bounds the depth, and a
// name can nest tens of thousands of levels. The first failure ends the
// whole extraction unless the options say to go on; then a folder that
// cannot be made takes only what lies below it along.
bool ZipFolderItem::extractTree(const FolderItem& destination, const ExtractionOptions& options) {
  resetError();
  if (!mTree->isFolder(mNode)) return extractEntry(mNode, destination, destination.Parent(), options);
  // The top-level destination is the caller's choice and may be a link.
  const FolderCreation top = openFolder(mNode, destination, false);
  if (top == FolderCreation::Failed) return false;

  struct Frame {
    NodeId node;
    FolderItem destination;
    // Made by this extraction, and no "._" item written into it since: a
    // new file there has no stale sidecar.
    bool madeWithoutSidecars;
    std::size_t next = 0;
  };
  bool allExtracted = true;
  // Notes a failure; true when the extraction goes on after it.
  const auto goesOn = [&] {
    allExtracted = false;
    return options.continueAfterFailure;
  };
  std::vector<Frame> stack;
  stack.push_back({mNode, destination, top == FolderCreation::Made});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // Looked up afresh each time: extraction yields, and the tree may change meanwhile.
    const std::span<const NodeId> children = mTree->children(frame.node);
    if (frame.next < children.size()) {
      const NodeId child = children[frame.next++];
      mTree->clearErrorMessage(child);
      FolderItem childDestination;
      bool isNewComponent = false;
      // "" and "." put a folder's items into the one above it: every open
      // folder may be where a "._" item lands.
      if (mTree->name(child).starts_with(MacMetadataStore::kSidecarPrefix)) {
        for (Frame& open : stack) open.madeWithoutSidecars = false;
      }
      if (!destinationBelow(child, frame.destination, childDestination, isNewComponent)) {
        if (!goesOn()) return false;
      } else if (!mTree->isFolder(child)) {
        const auto folder = frame.madeWithoutSidecars ? ZipEntry::DestinationFolder::MadeWithoutSidecars
                                                      : ZipEntry::DestinationFolder::Unknown;
        if (!extractEntry(child, childDestination, destination, options, folder) && !goesOn()) return false;
      } else if (const FolderCreation made = openFolder(child, childDestination, isNewComponent);
                 made != FolderCreation::Failed) {
        stack.push_back({child, std::move(childDestination), made == FolderCreation::Made});
      } else if (!goesOn()) {
        return false;
      }
    } else {
      Frame done = std::move(frame);
      stack.pop_back();
      if (!extractEntry(done.node, done.destination, destination, options) && !goesOn()) return false;
    }
  }
  return allExtracted;
}

bool ZipFolderItem::destinationBelow(NodeId node, const FolderItem& parentDestination, FolderItem& destination,
                                     bool& isNewComponent) {
  isNewComponent = false;
  const std::string_view name = mTree->name(node);
  if (name.empty() || name == ".") {
    destination = parentDestination;
    return true;
  }
  if (name == "..") {
    return failAt(node, "Refused: the path leaves the destination folder");
  }
  // A NUL would cut the path short for the system, possibly to "..".
  if (name.find('\0') != std::string_view::npos) {
    return failAt(node, "Refused: the path contains a NUL byte");
  }
  destination = parentDestination.TrueChild(std::string(name));
  isNewComponent = true;
  return true;
}

FolderCreation ZipFolderItem::openFolder(NodeId node, const FolderItem& destination, bool checkLink) {
  if (checkLink && destination.IsSymlink()) {
    failAt(node, "Refused: the path passes through a symbolic link");
    return FolderCreation::Failed;
  }
  const FolderCreation creation = FolderItem(destination).MakeFolder();
  if (creation != FolderCreation::Failed) return creation;
  if (destination.Exists()) {
    failAt(node, "destination exists but is not a folder as required: " + destination.AbsolutePath());
  } else {
    failAt(node, "Folder creation failed: " + destination.AbsolutePath());
  }
  return FolderCreation::Failed;
}

// A node without an entry has nothing of its own to extract.
bool ZipFolderItem::extractEntry(NodeId node, const FolderItem& destination, const FolderItem& boundary,
                                 const ExtractionOptions& options, ZipEntry::DestinationFolder folder) {
  const std::shared_ptr<ZipEntry>& entry = mTree->entry(node);
  if (!entry) return true;
  if (entry->ExtractWithin(destination, boundary, options, folder)) return true;
  return failAt(node, entry->ErrorMessage());
}

}  // namespace velmar
