#include "zip/ZipFolderItem.h"

#include <new>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/TextCompare.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"

namespace velmar {

ZipFolderItem::ZipFolderItem(ConstructionKey, std::weak_ptr<ZipArchive* const> zar,
                             std::weak_ptr<ZipFolderItem> parent, std::string name)
    : mZar(std::move(zar)), mParent(std::move(parent)), mName(std::move(name)) {}

// Releasing a tree node by node would recurse once per level, and a member
// name of 64 KB can nest tens of thousands of levels; so the subtree is taken
// apart here with an explicit stack. Nodes someone else still holds keep
// their children.
ZipFolderItem::~ZipFolderItem() {
  ChildList pending = std::move(mChildrenArray);
  while (!pending.empty()) {
    std::shared_ptr<ZipFolderItem> node = std::move(pending.back());
    pending.pop_back();
    if (node.use_count() != 1) continue;
    for (auto& child : node->mChildrenArray) pending.push_back(std::move(child));
    node->clearChildren();
  }
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::makeTree(const ZipArchive& archive) {
  auto root = std::make_shared<ZipFolderItem>(ConstructionKey(), archive.SelfReference(),
                                              std::weak_ptr<ZipFolderItem>(), std::string());
  root->buildTree(*archive.z_data());
  return root;
}

void ZipFolderItem::buildTree(const ZipArchiveData& data) {
  mIsFolder = true;
  std::vector<std::string> path;  // reused, so each entry costs no new vector
  for (std::size_t i = 1; i < data.entries_1.size(); ++i) {
    const std::shared_ptr<ZipEntry>& entry = data.entries_1[i];
    entry->GetPath(path);
    if (auto node = findItem(path, static_cast<std::ptrdiff_t>(path.size()) - 1, true)) {
      setEntry(*node, entry);
    }
    Yield();
  }
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::findItem(const std::vector<std::string>& path, std::ptrdiff_t last,
                                                       bool create) {
  ZipArchive* archive = zar();
  if (!archive) return nullptr;
  const ZipArchiveData& data = *archive->z_data();
  std::shared_ptr<ZipFolderItem> node = shared_from_this();
  for (std::ptrdiff_t i = 0; i <= last; ++i) {
    node->mIsFolder = true;
    std::string key = childKey(data, path[i]);
    node = create ? node->createChild(path[i], std::move(key)) : node->childByKey(key);
    if (!node) return nullptr;
  }
  return node;
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::childByKey(const std::string& key) const {
  if (!mUncommon) return nullptr;
  const auto found = mUncommon->mChildrenDict.find(key);
  return found == mUncommon->mChildrenDict.end() ? nullptr : found->second->shared_from_this();
}

// One hash lookup both finds an existing child and registers a new one.
std::shared_ptr<ZipFolderItem> ZipFolderItem::createChild(const std::string& name, std::string key) {
  ChildDict& dict = uncommon().mChildrenDict;
  const auto [slot, isNew] = dict.try_emplace(std::move(key), nullptr);
  if (!isNew) return slot->second->shared_from_this();
  try {
    auto child = std::make_shared<ZipFolderItem>(ConstructionKey(), mZar, weak_from_this(), name);
    mChildrenArray.push_back(child);
    slot->second = child.get();
    return child;
  } catch (const std::bad_alloc&) {
    dict.erase(slot);  // no key without its node
    throw;
  }
}

void ZipFolderItem::removeChild(const ZipFolderItem& child, const std::string& key) {
  if (mUncommon) {
    const auto found = mUncommon->mChildrenDict.find(key);
    if (found != mUncommon->mChildrenDict.end() && found->second == &child) mUncommon->mChildrenDict.erase(found);
  }
  std::erase_if(mChildrenArray, [&child](const auto& node) { return node.get() == &child; });
}

void ZipFolderItem::clearChildren() {
  if (mUncommon) mUncommon->mChildrenDict.clear();
  mChildrenArray.clear();
}

ZipFolderItem::Uncommon& ZipFolderItem::uncommon() {
  if (!mUncommon) mUncommon = std::make_unique<Uncommon>();
  return *mUncommon;
}

void ZipFolderItem::setEntry(ZipFolderItem& node, std::shared_ptr<ZipEntry> entry) {
  if (entry->IsDirectory()) node.mIsFolder = true;
  if (node.mEntry) node.uncommon().mPrevInstances.push_back(std::move(node.mEntry));
  node.mEntry = std::move(entry);
}

std::vector<std::shared_ptr<ZipEntry>> ZipFolderItem::PreviousVersions() const {
  return mUncommon ? mUncommon->mPrevInstances : std::vector<std::shared_ptr<ZipEntry>>();
}

std::string ZipFolderItem::childKey(const ZipArchiveData& data, const std::string& name) {
  return FoldCase(data.cleanName(name));
}

std::vector<std::shared_ptr<ZipFolderItem>> ZipFolderItem::Children() const { return mChildrenArray; }

std::shared_ptr<ZipFolderItem> ZipFolderItem::Item(std::int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return mChildrenArray[static_cast<std::size_t>(index)];
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::Child(const std::string& name) const {
  ZipArchive* archive = zar();
  if (!archive) return nullptr;
  return childByKey(childKey(*archive->z_data(), name));
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::treeRoot() {
  std::shared_ptr<ZipFolderItem> node = shared_from_this();
  while (auto parent = node->Parent()) node = std::move(parent);
  return node;
}

ZipArchive* ZipFolderItem::zar() const {
  auto archive = mZar.lock();
  return archive ? *archive : nullptr;
}

// The root is the one node made without a parent; a node whose parent has
// since gone still counts as having one.
bool ZipFolderItem::hasParent() const {
  const std::weak_ptr<ZipFolderItem> none;
  return mParent.owner_before(none) || none.owner_before(mParent);
}

std::vector<std::string> ZipFolderItem::Path() const {
  std::vector<std::string> path;
  if (mEntry) {
    mEntry->GetPath(path);
    return path;
  }
  if (!hasParent()) return path;
  path.push_back(mName);
  for (auto node = Parent(); node && node->hasParent(); node = node->Parent()) path.push_back(node->mName);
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
  return mEntry && !mEntry->IsDirectory() ? mEntry->Size() : 0;
}

std::optional<std::int64_t> ZipFolderItem::ModificationDate() const {
  return mEntry ? mEntry->Time() : std::nullopt;
}

// Nodes are held while pending: the user interface runs during Yield and
// may change the tree.
template <typename Visit>
void ZipFolderItem::walk(Visit visit) const {
  std::vector<std::shared_ptr<const ZipFolderItem>> pending{shared_from_this()};
  while (!pending.empty()) {
    const std::shared_ptr<const ZipFolderItem> node = std::move(pending.back());
    pending.pop_back();
    visit(*node);
    pending.insert(pending.end(), node->mChildrenArray.begin(), node->mChildrenArray.end());
    Yield();
  }
}

std::uint64_t ZipFolderItem::TotalItemLength() const {
  std::uint64_t total = 0;
  walk([&](const ZipFolderItem& node) {
    if (!node.mIsFolder && node.mEntry) total += node.mEntry->Size();
  });
  return total;
}

std::uint64_t ZipFolderItem::TotalCompressedBytes() const {
  std::uint64_t total = 0;
  walk([&](const ZipFolderItem& node) {
    if (!node.mIsFolder && node.mEntry) total += node.mEntry->CompressedSize();
  });
  return total;
}

std::int32_t ZipFolderItem::TotalItemCount() const {
  std::int32_t count = 0;
  walk([&](const ZipFolderItem& node) {
    if (node.hasParent()) ++count;
  });
  return count;
}

const std::string& ZipFolderItem::LastErrorMessage() const {
  static const std::string none;
  return mUncommon ? mUncommon->mErrMsg : none;
}

bool ZipFolderItem::fail(std::string message) {
  uncommon().mErrMsg = std::move(message);
  return false;
}

bool ZipFolderItem::ExtractInto(const FolderItem& destination) { return ExtractInto(destination, true); }

bool ZipFolderItem::ExtractInto(const FolderItem& destination, bool withMacData) {
  ZipExtractOptions options;
  options.withMacData = withMacData;
  return ExtractInto(destination, options);
}

bool ZipFolderItem::ExtractInto(const FolderItem& destination, const ZipExtractOptions& options) {
  try {
    return extractTree(destination, options);
  } catch (const RuntimeError&) {
    return fail("Internal error (exception)");
  }
}

// Depth first with an explicit stack, for the same reason as the destructor:
// "" components extract into their parent's folder and can nest deeply. The
// first failure ends the whole extraction.
bool ZipFolderItem::extractTree(const FolderItem& destination, const ZipExtractOptions& options) {
  resetError();
  if (!mIsFolder) return extractEntry(destination, destination.Parent(), options);
  // The top-level destination is the caller's choice and may be a link.
  if (!openFolder(destination, false)) return false;

  struct Frame {
    std::shared_ptr<ZipFolderItem> node;
    FolderItem destination;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({shared_from_this(), destination});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.node->mChildrenArray.size()) {
      std::shared_ptr<ZipFolderItem> child = frame.node->mChildrenArray[frame.next++];
      child->resetError();
      FolderItem childDestination;
      bool isNewComponent = false;
      if (!child->destinationBelow(frame.destination, childDestination, isNewComponent)) return false;
      if (!child->mIsFolder) {
        if (!child->extractEntry(childDestination, destination, options)) return false;
      } else {
        if (!child->openFolder(childDestination, isNewComponent)) return false;
        stack.push_back({std::move(child), std::move(childDestination)});
      }
    } else {
      Frame done = std::move(frame);
      stack.pop_back();
      if (done.node->mEntry && !done.node->extractEntry(done.destination, destination, options)) return false;
    }
  }
  return true;
}

bool ZipFolderItem::destinationBelow(const FolderItem& parentDestination, FolderItem& destination,
                                     bool& isNewComponent) {
  isNewComponent = false;
  if (mName.empty() || mName == ".") {
    destination = parentDestination;
    return true;
  }
  if (mName == "..") {
    return fail("Refused: the path leaves the destination folder");
  }
  // A NUL would cut the path short for the system, possibly to "..".
  if (mName.find('\0') != std::string::npos) {
    return fail("Refused: the path contains a NUL byte");
  }
  destination = parentDestination.TrueChild(mName);
  isNewComponent = true;
  return true;
}

bool ZipFolderItem::openFolder(const FolderItem& destination, bool checkLink) {
  if (checkLink && destination.IsSymlink()) {
    return fail("Refused: the path passes through a symbolic link");
  }
  // True also for a folder that exists already.
  if (FolderItem(destination).CreateAsFolder()) return true;
  if (destination.Exists()) {
    return fail("destination exists but is not a folder as required: " + destination.AbsolutePath());
  }
  return fail("Folder creation failed: " + destination.AbsolutePath());
}

bool ZipFolderItem::extractEntry(const FolderItem& destination, const FolderItem& boundary,
                                 const ZipExtractOptions& options) {
  if (!mEntry) return true;
  const bool keepPartial = options.partialOutput == ZipExtractOptions::PartialOutput::Keep;
  if (mEntry->ExtractWithin(destination, boundary, options.withMacData, true, keepPartial, false)) return true;
  return fail(mEntry->ErrorMessage());
}

}  // namespace velmar
