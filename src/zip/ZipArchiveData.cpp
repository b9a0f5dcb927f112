// The state an archive shares with its entries: name encoding and cleaning, lookup, AppleDouble pairing.
#include "zip/ZipArchiveData.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/TextCompare.h"
#include "platform/Yield.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

constexpr std::string_view kMacOSXFolder = "__MACOSX/";
constexpr std::string_view kAppleDoubleMark = "/._";

void replaceAll(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

// The 16-bit value at position, read without disturbing the stream.
std::uint16_t peekUInt16(BinaryStream& stream, std::uint64_t position) {
  const std::uint64_t saved = stream.Position();
  stream.SetPosition(position);
  const std::string bytes = stream.Read(2);
  stream.SetPosition(saved);
  if (bytes.size() < 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                    (static_cast<unsigned char>(bytes[1]) << 8));
}

// The data member's name for a companion's stored name: "__MACOSX/" and the
// "._" of the last component cut out. Nothing for a folder of the __MACOSX tree.
std::optional<std::string> dataMemberName(std::string_view stored) {
  std::string m(stored);
  if (m.starts_with(kMacOSXFolder)) {
    m.erase(0, kMacOSXFolder.size());
    if (m.empty() || m.ends_with('/')) return std::nullopt;
  }
  const std::size_t p = ZipArchiveData::lastInStr("/" + m, std::string(kAppleDoubleMark));
  if (p > 0) m.erase(p - 1, 2);
  return m;
}

}  // namespace

ZipArchiveData::ZipArchiveData()
    : dosLatinUS(TextEncoding::DOSLatinUS()),
      entries_1(1),
      filenameEncoding(findFileNameEncoding()),
      emptyExtraField(std::make_shared<ZipExtraField>(std::weak_ptr<const ZipArchiveData>(), std::string())) {
  setArchiveEncoding(TextEncoding::UTF8());
  emptyExtraField->Lock();
}

std::string ZipArchiveData::cleanName(const std::string& name) const {
  std::string cleaned = name;
  if constexpr (ZipConfig::EmulateOSXRenaming) {
    replaceAll(cleaned, '/', ':');
  } else {
    replaceAll(cleaned, '/', '-');
    replaceAll(cleaned, '\\', '-');
  }
  return cleaned;
}

EncodedString ZipArchiveData::decodeFromZip(std::string_view bytes) const {
  return EncodedString::DefineEncoding(std::string(bytes), archiveEncoding);
}

std::string ZipArchiveData::textFromZip(std::string_view bytes) const {
  return TextEncoding::Convert(bytes, archiveEncoding, TextEncoding::UTF8());
}

std::string ZipArchiveData::encodeForZip(const std::string& text) const {
  // Text in the library is UTF-8, the system default encoding.
  TextEncoding from = TextEncoding::UTF8();
  std::string converted = text;
  // DOS archive names pass through Windows Latin 1 first: what it cannot
  // hold becomes "?" even where code page 437 has the character.
  if (archiveEncoding == dosLatinUS) {
    converted = TextEncoding::Convert(converted, from, TextEncoding::WindowsANSI());
    from = TextEncoding::WindowsANSI();
  }
  return TextEncoding::Convert(converted, from, archiveEncoding);
}

TextEncoding ZipArchiveData::findFileNameEncoding() const { return TextEncoding::UTF8(); }

bool ZipArchiveData::isFakeEntry(const MemoryBlock& header, std::int32_t localFlags) const {
  const std::uint16_t centralFlags = header.UInt16Value(ZipFormat::kCentralFlagsOffset);
  if ((centralFlags & ZipFormat::kDataDescriptorFlag) == 0) return false;
  if (localFlags == -1) {
    if (!zipStream) throw RuntimeError("Archive is closed");
    const std::uint64_t localHeader = header.UInt32Value(ZipFormat::kCentralLocalHeaderOffset);
    localFlags = peekUInt16(*zipStream, localHeader + ZipFormat::kLocalFlagsOffset);
  }
  return static_cast<std::uint16_t>(localFlags) == (centralFlags & ~ZipFormat::kDataDescriptorFlag);
}

std::size_t ZipArchiveData::lastInStr(const std::string& text, const std::string& part) {
  if (part.empty()) return 0;
  const std::size_t found = text.rfind(part);
  return found == std::string::npos ? 0 : found + 1;
}

std::int32_t ZipArchiveData::lookup(const std::string& encodedName, std::int32_t start) const {
  const std::string wanted = textFromZip(encodedName);
  for (std::int32_t i = std::max(start, 1); i <= EntryCount(); ++i) {
    const std::shared_ptr<ZipEntry>& entry = entries_1[static_cast<std::size_t>(i)];
    if (entry) {
      const std::string stored = entry->z_origEncodedName();
      if (stored == encodedName || EqualsIgnoringCase(textFromZip(stored), wanted)) return i;
    }
    Yield();
  }
  return 0;
}

namespace {

// True when the companions linked from companion lead back to dataEntry:
// pairing them then would make entries own each other and never be freed.
bool companionChainReaches(const std::shared_ptr<ZipEntry>& companion, const std::shared_ptr<ZipEntry>& dataEntry) {
  for (std::shared_ptr<ZipEntry> link = companion; link; link = link->z_appleDoubleEntry()) {
    if (link == dataEntry) return true;
  }
  return false;
}

}  // namespace

void ZipArchiveData::mergeDittoEntries(std::unordered_map<std::string, std::shared_ptr<ZipEntry>>& names) {
  // Taken-out entries are only marked here and the list is compacted once at
  // the end: erasing one by one is quadratic in directories of many companions.
  if (entries_1.empty()) return;
  std::vector<bool> takenOut(entries_1.size(), false);
  for (std::size_t i = entries_1.size() - 1; i >= 1; --i) {
    const std::shared_ptr<ZipEntry>& entry = entries_1[i];
    if (entry && entry->z_hasDittoNameSet()) {
      const std::optional<std::string> dataName = dataMemberName(entry->z_origEncodedName());
      if (!dataName) {
        takenOut[i] = true;
      } else if (const auto found = names.find(*dataName);
                 found != names.end() && !companionChainReaches(entry, found->second)) {
        const std::shared_ptr<ZipEntry> dataEntry = found->second;
        names.erase(found);
        takenOut[i] = true;
        dataEntry->z_setAppleDoubleEntry(entry);
        dittoFormat = true;
      }
    }
    Yield();
  }
  std::vector<std::shared_ptr<ZipEntry>> kept;
  kept.reserve(entries_1.size());
  for (std::size_t i = 0; i < entries_1.size(); ++i) {
    (i > 0 && takenOut[i] ? mergedEntries : kept).push_back(std::move(entries_1[i]));
  }
  entries_1 = std::move(kept);
}

void ZipArchiveData::setArchiveEncoding(const TextEncoding& encoding) {
  archiveEncoding = encoding.IsNull() ? filenameEncoding : encoding;
}

std::int32_t ZipArchiveData::ShiftLeft16(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16);
}

std::uint32_t ZipArchiveData::ShiftRight16(std::int32_t value) {
  return static_cast<std::uint32_t>(value) >> 16;
}

}  // namespace velmar
