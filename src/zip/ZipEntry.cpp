#include "zip/ZipEntry.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/TextCompare.h"
#include "platform/TextEncoding.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipConfig.h"
#include "zip/ZipExtraField.h"

namespace velmar {

namespace {

constexpr std::uint16_t kEncryptedFlag = 0x0001;
constexpr std::uint16_t kTextFileFlag = 0x0001;
constexpr std::int32_t kMacScriptGiven = 0x80;
constexpr std::int32_t kMacScriptMask = 0x7F;

// Local file header fields read here.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLocalNameLengthOffset = 26;
constexpr std::size_t kLocalExtraLengthOffset = 28;

constexpr const char* kBadLocalHeader =
    "Invalid Local File Header signature (archive appears to be severely corrupted)";

struct RawPathAnalysis {
  std::vector<std::string> path;  // components in the archive encoding
  std::string last;               // the last component read; empty after a final "/"
  bool isFolder = false;
};

// Splits a stored name byte by byte: only the ASCII bytes "/" and ":" are
// special, so multi-byte characters pass through whole. "." components are
// dropped except at the end; empty ones stay.
RawPathAnalysis analyseRawPath(std::string_view name) {
  RawPathAnalysis result;
  std::string current;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c != '/') {
      if (c == ':') c = ZipConfig::EmulateOSXRenaming ? '/' : '-';
      current += c;
      continue;
    }
    if (i + 1 == name.size()) result.isFolder = true;
    if (current != ".") result.path.push_back(current);
    current.clear();
  }
  if (!current.empty()) result.path.push_back(current);
  result.last = std::move(current);
  return result;
}

// The extra field bytes of the local header at offset; nothing when no
// local header is there.
std::optional<std::string> readLocalExtraField(BinaryStream& stream, std::uint64_t offset) {
  stream.SetPosition(offset);
  const MemoryBlock local = MemoryBlock::FromBytes(stream.Read(kLocalHeaderSize));
  if (local.Size() < kLocalHeaderSize || local.UInt32Value(0) != ZipConfig::kLocalHeaderSignature) {
    return std::nullopt;
  }
  const std::uint16_t nameLength = local.UInt16Value(kLocalNameLengthOffset);
  const std::uint16_t extraLength = local.UInt16Value(kLocalExtraLengthOffset);
  stream.SetPosition(offset + kLocalHeaderSize + nameLength);
  return stream.Read(extraLength);
}

}  // namespace

ZipEntry::ZipEntry(std::shared_ptr<ZipArchiveData> d, MemoryBlock header, std::string zipEncName,
                   std::shared_ptr<ZipExtraField> extra, std::string zipEncComment)
    : d(std::move(d)),
      extra(std::move(extra)),
      header(std::move(header)),
      zipEncComment(std::move(zipEncComment)),
      zipEncName(std::move(zipEncName)) {
  if (!this->d) throw RuntimeError("An archive entry needs its archive state");
  if (!this->extra) this->extra = this->d->emptyExtraField;
  if (this->header.Size() == 0) this->header = MemoryBlock(ZipConfig::LongFileHeader::kSize);
  this->header.SetLittleEndian(true);
  z_checkRawPath();
}

void ZipEntry::z_checkRawPath() {
  const RawPathAnalysis analysis = analyseRawPath(sysEncName().bytes);
  isFolder = analysis.isFolder;
  z_hasDittoName =
      analysis.last.starts_with("._") || (!analysis.path.empty() && analysis.path.front() == "__MACOSX");
}

std::vector<std::string> ZipEntry::path() const {
  std::vector<std::string> components = analyseRawPath(sysEncName().bytes).path;
  for (std::string& component : components) {
    component = d->decodeFromZip(component).ToUTF8();
  }
  return components;
}

EncodedString ZipEntry::sysEncName() const { return d->decodeFromZip(zipEncName); }

EncodedString ZipEntry::sysEncComment() const { return d->decodeFromZip(zipEncComment); }

std::string ZipEntry::Name() const {
  std::vector<std::string> components = path();
  return components.empty() ? std::string() : std::move(components.back());
}

void ZipEntry::GetPath(std::vector<std::string>& out) const { out = path(); }

std::string ZipEntry::RawPath() const { return sysEncName().ToUTF8(); }

bool ZipEntry::SameRawPath(const std::string& rawPath) const {
  const std::string encoded = d->encodeForZip(rawPath);
  return encoded == zipEncName || EqualsIgnoringCase(d->decodeFromZip(encoded).ToUTF8(), RawPath());
}

std::string ZipEntry::Comment() const { return sysEncComment().ToUTF8(); }

std::uint32_t ZipEntry::Size() const { return header.UInt32Value(kSizeOffset); }

std::uint32_t ZipEntry::CompressedSize() const { return header.UInt32Value(kCompressedSizeOffset); }

std::int32_t ZipEntry::CompressionMethod() const { return header.UInt16Value(kMethodOffset); }

std::int32_t ZipEntry::OSMadeBy() const { return header.UInt8Value(kHostSystemOffset); }

std::int32_t ZipEntry::ExternalFileAttributes() const { return header.Int32Value(kExternalAttributesOffset); }

std::uint32_t ZipEntry::CRC32() const { return header.UInt32Value(kCrcOffset); }

bool ZipEntry::IsEncrypted() const { return (header.UInt16Value(kFlagsOffset) & kEncryptedFlag) != 0; }

bool ZipEntry::IsTextFile() const {
  return (header.UInt16Value(kInternalAttributesOffset) & kTextFileFlag) != 0;
}

bool ZipEntry::CanExtract() const {
  const std::int32_t method = CompressionMethod();
  return (method == 0 || method == 8) && !IsEncrypted() && !isFolder;
}

std::shared_ptr<ZipExtraField> ZipEntry::ExtraField() {
  if (!d->zipStream) {
    errmsg = "Archive is closed";
    return nullptr;
  }
  BinaryStream& stream = *d->zipStream;
  try {
    const std::uint64_t saved = stream.Position();
    const std::optional<std::string> raw =
        readLocalExtraField(stream, header.UInt32Value(kLocalHeaderOffset));
    stream.SetPosition(saved);
    if (!raw) {
      errmsg = kBadLocalHeader;
      return nullptr;
    }
    auto field = std::make_shared<ZipExtraField>(d, *raw);
    field->Lock();
    return field;
  } catch (const RuntimeError&) {
    errmsg = "Internal error (exception)";
    return nullptr;
  }
}

std::shared_ptr<ZipExtraField> ZipEntry::ExtraFieldInCentralDir() const {
  if (!extra->IsLocked()) throw RuntimeError("The central extra field of an entry must be locked");
  return extra;
}

std::optional<std::int64_t> ZipEntry::Time() const {
  const std::uint16_t time = header.UInt16Value(kDosTimeOffset);
  const std::uint16_t date = header.UInt16Value(kDosDateOffset);
  if (time == 0 && date == 0) return std::nullopt;
  std::tm local{};
  local.tm_year = ((date & 0xFE00) >> 9) + 1980 - 1900;
  local.tm_mon = ((date & 0x01E0) >> 5) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = (time & 0xF800) >> 11;
  local.tm_min = (time & 0x07E0) >> 5;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;  // the rules in force on that day decide
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

std::int32_t ZipEntry::UTCOffsetInMinutes() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

void ZipEntry::SetComment(const std::string& comment) {
  zipEncComment = d->encodeForZip(comment);
  d->dirty = true;
}

void ZipEntry::SetExternalFileAttributes(std::int32_t value) {
  header.SetInt32Value(kExternalAttributesOffset, value);
}

void ZipEntry::SetOSMadeBy(std::int32_t value) {
  header.SetUInt8Value(kHostSystemOffset, static_cast<std::uint8_t>(value));
}

void ZipEntry::SetTextFileFlag(bool isText) {
  const std::uint16_t attributes = header.UInt16Value(kInternalAttributesOffset);
  header.SetUInt16Value(kInternalAttributesOffset,
                        isText ? attributes | kTextFileFlag : attributes & ~kTextFileFlag);
}

void ZipEntry::SetExtraFieldInCentralDir(std::shared_ptr<ZipExtraField> newExtra) {
  if (!newExtra) newExtra = d->emptyExtraField;
  const std::size_t length = newExtra->AsData().size();
  if (length > 0xFFFF) throw RuntimeError("An extra field holds at most 65535 bytes");
  newExtra->Lock();
  extra = std::move(newExtra);
  header.SetUInt16Value(kExtraLengthOffset, static_cast<std::uint16_t>(length));
  d->dirty = true;
}

void ZipEntry::z_setAppleDoubleEntry(const std::shared_ptr<ZipEntry>& companion) {
  appleDoubleEntry = companion;
  if (companion) companion->thisIsTheAppleDoubleEntry = true;
}

void ZipEntry::z_setError(std::int32_t code) {
  switch (code) {
    case -1:
      errmsg = "Incomplete";
      break;
    case -3:
      errmsg = "Damaged";
      break;
    default:
      errmsg = "Deflation error: " + std::to_string(code);
  }
}

void ZipEntry::z_adjustMacFilename(const std::string& macName, std::int32_t script, FolderItem& file) {
  const TextEncoding encoding =
      (script & kMacScriptGiven) != 0
          ? TextEncoding::FromBase(static_cast<std::uint32_t>(script & kMacScriptMask))
          : TextEncoding::SystemFont();
  if (encoding.IsNull()) return;
  const std::string name = EncodedString::DefineEncoding(macName, encoding).ToUTF8();
  const std::string current = file.Name();
  if (name.empty() || EqualsIgnoringCase(name, current)) return;
  // Only a name the archive could hold in cleaned form alone is restored.
  if (!EqualsIgnoringCase(current, d->cleanName(name)) || !EqualsIgnoringCase(current, Name())) return;
  // The Mac file system itself keeps a "/" of a Finder name as ":".
  std::string posixName = name;
  std::replace(posixName.begin(), posixName.end(), '/', ':');
  file.Rename(posixName);
}

}  // namespace velmar
