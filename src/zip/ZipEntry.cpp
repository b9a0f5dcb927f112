// ZipEntry: one member's directory record, its names, sizes, times and attributes.
#include "zip/ZipEntry.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/TextCompare.h"
#include "platform/TextEncoding.h"
#include "zip/DosTime.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipConfig.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

constexpr const char* kBadLocalHeader =
    "Invalid Local File Header signature (archive appears to be severely corrupted)";

// Splits a stored name into its components in the archive encoding, byte
// by byte: only the ASCII bytes "/" and ":" are special, so multi-byte
// characters pass through whole. "." components are dropped except at the
// end; empty ones stay.
std::vector<std::string> splitRawPath(std::string_view name) {
  std::vector<std::string> path;
  std::string current;
  for (char c : name) {
    if (c != '/') {
      // EmulateOSXRenaming is false, so a ":" in a stored name becomes "-".
      if (c == ':') c = ZipConfig::EmulateOSXRenaming ? '/' : '-';
      current += c;
      continue;
    }
    // A trailing "/" ends a component without leaving an empty one: "a/./b:c/" gives "a" and
    // "b-c", while "a//b" gives "a", "" and "b", and "a/." keeps its final ".".
    if (current != ".") path.push_back(current);
    current.clear();
  }
  if (!current.empty()) path.push_back(std::move(current));
  return path;
}

// The extra field bytes of the local header at offset; nothing when no
// local header is there.
std::optional<std::string> readLocalExtraField(BinaryStream& stream, std::uint64_t offset) {
  // Moves the stream; ExtraField puts the position back afterwards.
  stream.SetPosition(offset);
  const MemoryBlock local = MemoryBlock::FromBytes(stream.Read(ZipFormat::kLocalHeaderSize));
  // A header cut short by the end of the file counts as missing, as does a wrong signature.
  if (local.Size() < ZipFormat::kLocalHeaderSize ||
      local.UInt32Value(ZipFormat::kSignatureOffset) != ZipFormat::kLocalHeaderSignature) {
    return std::nullopt;
  }
  const std::uint16_t nameLength = local.UInt16Value(ZipFormat::kLocalNameLengthOffset);
  const std::uint16_t extraLength = local.UInt16Value(ZipFormat::kLocalExtraLengthOffset);
  stream.SetPosition(offset + ZipFormat::kLocalHeaderSize + nameLength);
  // When the file ends early, the extra field comes back shorter than extraLength says.
  return stream.Read(extraLength);
}

// Takes key's value out of map. The value goes only after the erase: its
// destructor may itself erase from the same map.
template <typename Map>
void forget(Map& map, const ZipEntry* key) {
  const auto found = map.find(key);
  if (found == map.end()) return;
  const auto value = std::move(found->second);
  map.erase(found);
}

}  // namespace

ZipEntry::ZipEntry(std::shared_ptr<ZipArchiveData> d, MemoryBlock header, std::string zipEncName,
                   std::shared_ptr<ZipExtraField> extra, std::string zipEncComment)
    : ZipEntry(std::move(d), std::move(header),
               StoredParts{zipEncName, extra ? extra->AsData() : std::string(), zipEncComment}) {
  // The shared empty extra field is never stored per entry; centralExtra hands it out whenever
  // extraLength is 0.
  if (extra && extra != this->d->emptyExtraField) keepExtraObject(std::move(extra));
}

ZipEntry::ZipEntry(std::shared_ptr<ZipArchiveData> d, MemoryBlock header, const StoredParts& parts)
    : d(std::move(d)), header(std::move(header)) {
  if (!this->d) throw RuntimeError("An archive entry needs its archive state");
  // An empty header block becomes a zero-filled record of central-header size, so the offset reads
  // below stay in range.
  if (this->header.Size() == 0) this->header = MemoryBlock(ZipConfig::LongFileHeader::kSize);
  this->header.SetLittleEndian(true);
  setStored(parts.name, parts.extra, parts.comment);
  z_checkRawPath();
}

ZipEntry::~ZipEntry() {
  // The side tables are keyed by this pointer, so each must lose the key before the address can be
  // reused. The flags save lookups for entries that never had a value.
  if (hasAppleDoubleEntry) forget(d->appleDoubleEntries, this);
  if (hasExtraObject) forget(d->extraFieldObjects, this);
  if (hasError) d->entryErrors.erase(this);
}

const std::string& ZipEntry::ErrorMessage() const {
  static const std::string none;
  // The static empty string keeps the returned reference valid for entries without an error.
  return hasError ? d->entryErrors.at(this) : none;
}

void ZipEntry::setError(std::string message) {
  // Messages live in the archive-wide map and not in the entry; the destructor erases them.
  d->entryErrors.insert_or_assign(this, std::move(message));
  hasError = true;
}

void ZipEntry::setStored(std::string_view name, std::string_view extraBytes, std::string_view comment) {
  // All three parts are checked before anything is allocated, so the throw leaves the entry as it
  // was.
  for (const std::string_view part : {name, extraBytes, comment}) {
    if (part.size() > ZipFormat::kMaxFieldLength) {
      throw RuntimeError("Names, comments and extra fields hold at most 65535 bytes");
    }
  }
  // Name, extra and comment are copied into one block in that order, and the three lengths mark
  // where each ends. Because stored changes only after the copy, callers can pass slices of the
  // current stored bytes, as SetComment does.
  char* bytes = d->storedBytes.allocate(name.size() + extraBytes.size() + comment.size());
  char* at = bytes;
  for (const std::string_view part : {name, extraBytes, comment}) {
    if (!part.empty()) at = std::copy(part.begin(), part.end(), at);
  }
  stored = bytes;
  zipEncNameLength = static_cast<std::uint16_t>(name.size());
  extraLength = static_cast<std::uint16_t>(extraBytes.size());
  zipEncCommentLength = static_cast<std::uint16_t>(comment.size());
}

// Reads the stored bytes in place, without splitRawPath's components: this
// runs for every member while the directory is read.
void ZipEntry::z_checkRawPath() {
  const std::string_view name = storedName();
  // A folder is a name ending in "/"; for "dir/" the last component is then empty.
  isFolder = name.ends_with('/');
  const std::size_t lastSlash = name.rfind('/');
  const std::string_view last = lastSlash == std::string_view::npos ? name : name.substr(lastSlash + 1);
  std::string_view rest = name;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  const std::string_view first = rest.substr(0, rest.find('/'));
  z_hasDittoName = last.starts_with("._") || first == "__MACOSX";
}

std::vector<std::string> ZipEntry::path() const {
  // The split works on the encoded bytes; each component is decoded only afterwards.
  std::vector<std::string> components = splitRawPath(storedName());
  for (std::string& component : components) {
    component = d->textFromZip(component);
  }
  return components;
}

std::string ZipEntry::Name() const {
  std::vector<std::string> components = path();
  return components.empty() ? std::string() : std::move(components.back());
}

void ZipEntry::GetPath(std::vector<std::string>& out) const { out = path(); }

std::string ZipEntry::RawPath() const { return d->textFromZip(storedName()); }

bool ZipEntry::SameRawPath(const std::string& rawPath) const {
  const std::string encoded = d->encodeForZip(rawPath);
  // Exact encoded bytes match first; otherwise the decoded forms are compared ignoring case.
  return encoded == storedName() || EqualsIgnoringCase(d->textFromZip(encoded), RawPath());
}

std::string ZipEntry::Comment() const { return d->textFromZip(storedComment()); }

std::uint32_t ZipEntry::Size() const { return header.UInt32Value(ZipFormat::kCentralSizeOffset); }

std::uint32_t ZipEntry::CompressedSize() const { return header.UInt32Value(ZipFormat::kCentralCompressedSizeOffset); }

std::int32_t ZipEntry::CompressionMethod() const { return header.UInt16Value(ZipFormat::kCentralMethodOffset); }

std::int32_t ZipEntry::OSMadeBy() const { return header.UInt8Value(ZipFormat::kCentralHostSystemOffset); }

std::int32_t ZipEntry::ExternalFileAttributes() const {
  return header.Int32Value(ZipFormat::kCentralExternalAttributesOffset);
}

std::uint32_t ZipEntry::CRC32() const { return header.UInt32Value(ZipFormat::kCentralCrcOffset); }

std::uint32_t ZipEntry::LocalHeaderOffset() const { return header.UInt32Value(ZipFormat::kCentralLocalHeaderOffset); }

bool ZipEntry::SharesLocalHeader() const { return d->memberLayout.isShared(LocalHeaderOffset()); }

bool ZipEntry::IsEncrypted() const {
  return (header.UInt16Value(ZipFormat::kCentralFlagsOffset) & ZipFormat::kEncryptedFlag) != 0;
}

bool ZipEntry::IsTextFile() const {
  return (header.UInt16Value(ZipFormat::kCentralInternalAttributesOffset) & ZipFormat::kTextFileFlag) != 0;
}

bool ZipEntry::CanExtract() const {
  const std::int32_t method = CompressionMethod();
  // Only stored (0) and deflated (8) members that are neither encrypted nor folders can be
  // extracted.
  return (method == 0 || method == 8) && !IsEncrypted() && !isFolder;
}

std::shared_ptr<ZipExtraField> ZipEntry::ExtraField() {
  if (!d->zipStream) {
    setError("Archive is closed");
    return nullptr;
  }
  // Reads the local header's extra field, which can differ from the central one, and reports
  // failure through the entry's error instead of throwing RuntimeError.
  BinaryStream& stream = *d->zipStream;
  try {
    const std::uint64_t saved = stream.Position();
    const std::optional<std::string> raw =
        readLocalExtraField(stream, header.UInt32Value(ZipFormat::kCentralLocalHeaderOffset));
    // The position is restored before raw is checked, so it comes back whether or not a local
    // header was found; after an exception it stays moved.
    stream.SetPosition(saved);
    if (!raw) {
      setError(kBadLocalHeader);
      return nullptr;
    }
    auto field = std::make_shared<ZipExtraField>(d, *raw);
    // Locked before it is returned, like the central field from centralExtra.
    field->Lock();
    return field;
  } catch (const RuntimeError&) {
    setError("Internal error (exception)");
    return nullptr;
  }
}

std::shared_ptr<ZipExtraField> ZipEntry::ExtraFieldInCentralDir() const {
  std::shared_ptr<ZipExtraField> field = centralExtra();
  if (!field->IsLocked()) throw RuntimeError("The central extra field of an entry must be locked");
  return field;
}

std::shared_ptr<ZipExtraField> ZipEntry::centralExtra() const {
  // An entry with a kept object returns it; one without extra bytes returns the shared empty
  // field; any other gets a newly parsed, locked field on each call.
  if (hasExtraObject) return d->extraFieldObjects.at(this);
  if (extraLength == 0) return d->emptyExtraField;
  auto field = std::make_shared<ZipExtraField>(d, storedExtra());
  field->Lock();
  return field;
}

void ZipEntry::keepExtraObject(std::shared_ptr<ZipExtraField> field) {
  if (field) {
    d->extraFieldObjects.insert_or_assign(this, std::move(field));
    hasExtraObject = true;
  } else if (hasExtraObject) {
    // A null field drops any kept object, using forget so a destructor that erases from the same
    // map runs after the erase.
    forget(d->extraFieldObjects, this);
    hasExtraObject = false;
  }
}

std::optional<std::int64_t> ZipEntry::Time() const {
  const DosDateTime dos{header.UInt16Value(ZipFormat::kCentralDosDateOffset),
                        header.UInt16Value(ZipFormat::kCentralDosTimeOffset)};
  // A DOS date and time of both zero means no time is recorded.
  if (dos.time == 0 && dos.date == 0) return std::nullopt;
  return localSeconds(dos);
}

std::int32_t ZipEntry::UTCOffsetInMinutes() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so an offset of 3600 gives 60 minutes. It is the current
  // offset, not the one at the entry's time.
  return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

void ZipEntry::SetComment(const std::string& comment) {
  // Name and extra bytes stay as stored; only the comment is re-encoded. dirty makes closing write
  // the directory again.
  setStored(storedName(), storedExtra(), d->encodeForZip(comment));
  d->dirty = true;
}

void ZipEntry::SetExternalFileAttributes(std::int32_t value) {
  header.SetInt32Value(ZipFormat::kCentralExternalAttributesOffset, value);
}

void ZipEntry::SetOSMadeBy(std::int32_t value) {
  header.SetUInt8Value(ZipFormat::kCentralHostSystemOffset, static_cast<std::uint8_t>(value));
}

void ZipEntry::SetTextFileFlag(bool isText) {
  const std::uint16_t attributes = header.UInt16Value(ZipFormat::kCentralInternalAttributesOffset);
  header.SetUInt16Value(ZipFormat::kCentralInternalAttributesOffset,
                        isText ? attributes | ZipFormat::kTextFileFlag : attributes & ~ZipFormat::kTextFileFlag);
}

void ZipEntry::SetExtraFieldInCentralDir(std::shared_ptr<ZipExtraField> newExtra) {
  if (!newExtra) newExtra = d->emptyExtraField;
  const std::string bytes = newExtra->AsData();
  // The size check comes before Lock and setStored, so an oversized field leaves the entry
  // unchanged.
  if (bytes.size() > ZipFormat::kMaxFieldLength) throw RuntimeError("An extra field holds at most 65535 bytes");
  newExtra->Lock();
  setStored(storedName(), bytes, storedComment());
  keepExtraObject(newExtra == d->emptyExtraField ? nullptr : std::move(newExtra));
  // The header's extra length is updated to match the bytes now stored.
  header.SetUInt16Value(ZipFormat::kCentralExtraLengthOffset, static_cast<std::uint16_t>(bytes.size()));
  d->dirty = true;
}

std::shared_ptr<ZipEntry> ZipEntry::z_appleDoubleEntry() const {
  return hasAppleDoubleEntry ? d->appleDoubleEntries.at(this) : nullptr;
}

void ZipEntry::z_setAppleDoubleEntry(const std::shared_ptr<ZipEntry>& companion) {
  if (companion) {
    d->appleDoubleEntries.insert_or_assign(this, companion);
    hasAppleDoubleEntry = true;
    // The companion is marked so it can be told apart from ordinary members.
    companion->thisIsTheAppleDoubleEntry = true;
  } else if (hasAppleDoubleEntry) {
    forget(d->appleDoubleEntries, this);
    hasAppleDoubleEntry = false;
  }
}

void ZipEntry::z_setError(std::int32_t code) {
  switch (code) {
    case -1:
      setError("Incomplete");
      break;
    case -3:
      setError("Damaged");
      break;
    default:
      // Codes other than -1 and -3 keep their number, so -5 gives "Deflation error: -5".
      setError("Deflation error: " + std::to_string(code));
  }
}

void ZipEntry::z_adjustMacFilename(const std::string& macName, std::int32_t script, FolderItem& file) {
  // Low script bits choose the encoding only when kMacScriptGiven is set; otherwise the system
  // font's encoding is used.
  const TextEncoding encoding =
      (script & MacBinaryLayout::kMacScriptGiven) != 0
          ? TextEncoding::FromBase(static_cast<std::uint32_t>(script & MacBinaryLayout::kMacScriptMask))
          : TextEncoding::SystemFont();
  if (encoding.IsNull()) return;
  const std::string name = EncodedString::DefineEncoding(macName, encoding).ToUTF8();
  const std::string current = file.Name();
  // An empty name, or one that differs only in case from the current name, leaves the file alone.
  if (name.empty() || EqualsIgnoringCase(name, current)) return;
  // Only a name the archive could hold in cleaned form alone is restored.
  if (!EqualsIgnoringCase(current, d->cleanName(name)) || !EqualsIgnoringCase(current, Name())) return;
  // The Mac file system itself keeps a "/" of a Finder name as ":".
  std::string posixName = name;
  // Each "/" in the name becomes ":" before the rename.
  std::replace(posixName.begin(), posixName.end(), '/', ':');
  file.Rename(posixName);
}

}  // namespace velmar
