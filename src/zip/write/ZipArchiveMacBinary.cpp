// The Mac carriers the writing side makes: MacBinary III headers for members
// that hold both forks, and ZipIt Macintosh extra fields.

#include <new>

#include "platform/Crc16.h"
#include "platform/EncodedString.h"
#include "platform/Exceptions.h"
#include "platform/ResourceFork.h"
#include "platform/TextCompare.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

using namespace MacBinaryLayout;

// The low bit of the high Finder flags byte (on desk) means nothing on another disk.
constexpr std::uint8_t kFinderFlagsHighMask = 0xFE;

// Every catch below sets this message and hands back an empty MemoryBlock or a null field, so
// callers test the result rather than catch.
constexpr char kException[] = "Internal error (exception)";

// Four bytes, cut or padded with zeros.
std::string macCode(const std::string& code) {
  // The code is cut to four bytes and then padded with zeros, so "ab" becomes "ab" plus two zero
  // bytes, and "ABCDEF" becomes "ABCD".
  std::string fixed = code.substr(0, kMacCodeLength);
  fixed.resize(kMacCodeLength, '\0');
  return fixed;
}

// The code is padded before the comparison, so a code shorter than four bytes counts as zero when
// all its bytes are zero.
bool isZeroCode(const std::string& code) { return macCode(code) == std::string(kMacCodeLength, '\0'); }

// Local seconds since 1904, as the reader takes them back.
std::uint32_t macDate(std::int64_t unixSeconds) {
  // The 1904-to-1970 span and the local UTC offset in seconds are added, then the sum is cut to 32
  // bits. With unixSeconds 0 and an offset of 60 minutes, the result is kSecondsFrom1904To1970
  // plus 3600.
  return static_cast<std::uint32_t>(unixSeconds + kSecondsFrom1904To1970 +
                                    static_cast<std::int64_t>(ZipEntry::UTCOffsetInMinutes()) * 60);
}

std::uint64_t resourceForkLength(const FolderItem& item) {
  int result = ResourceFork::kNoError;
  // A fork that fails to open gives a null pointer and counts as length 0. The result code is not
  // looked at.
  const std::unique_ptr<ResourceFork> fork = ResourceFork::Open(item, false, result);
  return fork ? fork->Length() : 0;
}

}  // namespace

MemoryBlock ZipArchive::z_makeMBHdr(std::uint64_t dataLength, std::uint32_t rsrcLength, const std::string& name,
                                    const std::string& type, const std::string& creator,
                                    std::optional<std::int64_t> created, std::optional<std::int64_t> modified,
                                    const FolderItem* item) {
  // This throws, and every public wrapper turns the throw into errmsg and an empty block.
  if (name.empty()) throw RuntimeError("A MacBinary header needs a name");
  std::string macName = name;
  std::uint8_t script = 0;
  std::uint16_t finderFlags = 0;
  bool locked = false;
  // Finder flags and the lock come from the item only when it exists. The item's spelling of the
  // name and its script byte are used only when the names match ignoring case. A header under
  // another name keeps script 0.
  if (item != nullptr && item->Exists()) {
    finderFlags = item->FinderFlags();
    locked = item->Locked();
    if (EqualsIgnoringCase(name, item->Name())) {
      macName = item->Name();
      script = static_cast<std::uint8_t>(item->ExtendedFinderFlags() >> 8);
    }
  }
  // The name is kept in the script's encoding, as the reader decodes it.
  TextEncoding nameEncoding = TextEncoding::SystemFont();
  // The script selects an encoding only when its kMacScriptGiven bit is set. If the masked script
  // yields a null encoding, the name stays in the system font.
  if ((script & kMacScriptGiven) != 0) {
    const TextEncoding scriptEncoding = TextEncoding::FromBase(script & kMacScriptMask);
    if (!scriptEncoding.IsNull()) nameEncoding = scriptEncoding;
  }
  // The bytes are cut after conversion, so their count fits the one-byte length field written
  // below.
  const std::string nameBytes =
      TextEncoding::Convert(macName, TextEncoding::UTF8(), nameEncoding).substr(0, kMacMaxNameLength);

  MemoryBlock header(kMacHeaderSize);
  // MacBinary fields are big-endian, so multi-byte values are written high byte first.
  header.SetLittleEndian(false);
  header.SetUInt8Value(kMacNameLengthOffset, static_cast<std::uint8_t>(nameBytes.size()));
  header.SetStringValue(kMacNameOffset, nameBytes);
  header.SetStringValue(kMacTypeOffset, macCode(type));
  header.SetStringValue(kMacCreatorOffset, macCode(creator));
  header.SetUInt8Value(kMacFinderFlagsHighOffset, static_cast<std::uint8_t>(finderFlags >> 8) & kFinderFlagsHighMask);
  header.SetUInt8Value(kMacProtectedOffset, locked ? 1 : 0);
  // The data length keeps only its low 32 bits.
  header.SetUInt32Value(kMacDataLengthOffset, static_cast<std::uint32_t>(dataLength));
  header.SetUInt32Value(kMacRsrcLengthOffset, rsrcLength);
  // An absent date leaves its four bytes zero.
  if (created) header.SetUInt32Value(kMacCreationDateOffset, macDate(*created));
  if (modified) header.SetUInt32Value(kMacModificationDateOffset, macDate(*modified));
  header.SetUInt8Value(kMacFinderFlagsLowOffset, static_cast<std::uint8_t>(finderFlags & 0xFF));
  header.SetUInt32Value(kMacSignatureOffset, kMacBinaryIIISignature);
  header.SetUInt8Value(kMacScriptOffset, script);
  header.SetUInt8Value(kMacWriterVersionOffset, kMacBinaryIIIVersion);
  header.SetUInt8Value(kMacMinVersionOffset, kMacBinaryIIVersion);
  // This is set last, once every other field is filled in, from the header up to kMacCrcOffset.
  header.SetUInt16Value(kMacCrcOffset, static_cast<std::uint16_t>(ZipEntry::z_CRC(header, kMacCrcOffset)));
  return header;
}

MemoryBlock ZipArchive::MakeMacBinaryHeader(const FolderItem& item) {
  // The resource fork length is cut to 32 bits. A fork that cannot be opened gives 0.
  return MakeMacBinaryHeader(item, item.Length(), static_cast<std::uint32_t>(resourceForkLength(item)), item.Name());
}

MemoryBlock ZipArchive::MakeMacBinaryHeader(const FolderItem& item, std::uint64_t dataLength,
                                            std::uint32_t rsrcLength, const std::string& name) {
  try {
    return z_makeMBHdr(dataLength, rsrcLength, name, item.MacType(), item.MacCreator(), item.CreationDate(),
                       item.ModificationDate(), &item);
  } catch (const RuntimeError&) {
    errmsg = kException;
    return MemoryBlock();
  }
}

MemoryBlock ZipArchive::MakeMacBinaryHeader(std::uint64_t dataLength, std::uint32_t rsrcLength,
                                            const std::string& name, const std::string& type,
                                            const std::string& creator, std::optional<std::int64_t> created,
                                            std::optional<std::int64_t> modified) {
  try {
    // With no item, the Finder flags, the lock and the script are all zero, and the name is
    // encoded in the system font.
    return z_makeMBHdr(dataLength, rsrcLength, name, type, creator, created, modified, nullptr);
  } catch (const RuntimeError&) {
    errmsg = kException;
    return MemoryBlock();
  }
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const FolderItem& item) {
  return MakeZipExtraField(item, item.Name());
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const FolderItem& item, const std::string& name) {
  const std::string type = item.MacType();
  const std::string creator = item.MacCreator();
  // This returns null without setting errmsg, so a null here does not always mean failure. The
  // field is skipped when there is no name and the item is a folder or has both codes zero.
  if (name.empty() && (item.IsFolder() || (isZeroCode(type) && isZeroCode(creator)))) return nullptr;
  return MakeZipExtraField(type, creator, name);
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const std::string& type, const std::string& creator,
                                                             const std::string& name) {
  try {
    // The long form is chosen whenever any name bytes remain after the cut to kZipItMaxNameLength.
    const std::string nameBytes = d->encodeForZip(name).substr(0, ZipFormat::kZipItMaxNameLength);
    const bool longForm = !nameBytes.empty();
    // A five-byte name gives kZipItAfterSignatureOffset + 6 + 8: one length byte, the name, then
    // type and creator.
    const std::size_t total =
        ZipFormat::kZipItAfterSignatureOffset + (longForm ? 1 + nameBytes.size() : 0) + 2 * kMacCodeLength;
    MemoryBlock field(total);
    field.SetUInt16Value(ZipFormat::kExtraBlockIdOffset, longForm ? ZipFormat::kZipItLongId : ZipFormat::kZipItShortId);
    // The size counts only what follows the block ID and size.
    field.SetUInt16Value(ZipFormat::kExtraBlockSizeOffset,
                         static_cast<std::uint16_t>(total - ZipFormat::kExtraBlockHeaderSize));
    field.SetStringValue(ZipFormat::kExtraBlockHeaderSize, ZipFormat::kZipItSignature);
    std::size_t at = ZipFormat::kZipItAfterSignatureOffset;
    if (longForm) {
      field.SetUInt8Value(at, static_cast<std::uint8_t>(nameBytes.size()));
      field.SetStringValue(at + 1, nameBytes);
      at += 1 + nameBytes.size();
    }
    // Type and creator always close the field, after the name when there is one.
    field.SetStringValue(at, macCode(type));
    field.SetStringValue(at + kMacCodeLength, macCode(creator));
    return std::make_shared<ZipExtraField>(d, field.Bytes());
  } catch (const RuntimeError&) {
    errmsg = kException;
    return nullptr;
  }
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const std::string& rawBytes) {
  try {
    // The raw bytes are not checked here. A RuntimeError from the constructor becomes null with
    // errmsg set.
    return std::make_shared<ZipExtraField>(d, rawBytes);
  } catch (const RuntimeError&) {
    errmsg = kException;
    return nullptr;
  }
}

}  // namespace velmar
