#include "ListCommand.h"

#include <array>
#include <cstdio>

#include "CommandSupport.h"
#include "JsonWriter.h"
#include "platform/EncodedString.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar::cli {

namespace {

std::string hexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

std::string crcText(std::uint32_t crc) {
  std::array<char, 9> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%08x", crc);
  return buffer.data();
}

// The Unix mode lives in the high half of the external attributes.
std::uint64_t unixModeOf(const ZipEntry& entry) {
  return static_cast<std::uint32_t>(entry.ExternalFileAttributes()) >> 16;
}

}  // namespace

int ListCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForReading(invocation.arguments[0], invocation, console);
  if (!archive) return 1;
  if (invocation.json) {
    writeJson(*archive, invocation, console.out);
  } else {
    writeText(*archive, console.out);
  }
  return 0;
}

void ListCommand::writeText(const ZipArchive& archive, std::ostream& out) {
  for (std::int32_t index = 1; index <= archive.EntryCount(); ++index) {
    const std::shared_ptr<ZipEntry> entry = archive.Entry(index);
    std::array<char, 64> columns{};
    std::snprintf(columns.data(), columns.size(), "%10u %10u %3d %s %-19s ", entry->Size(),
                  entry->CompressedSize(), entry->CompressionMethod(), crcText(entry->CRC32()).c_str(),
                  formatTime(entry->Time()).value_or("-").c_str());
    out << columns.data() << printable(entry->RawPath()) << '\n';
  }
}

void ListCommand::writeJson(const ZipArchive& archive, const Invocation& invocation, std::ostream& out) {
  JsonWriter json(out);
  json.beginObject();
  json.key("comment");
  json.value(EncodedString::DefineEncoding(archive.Comment(), invocation.encoding).ToUTF8());
  json.key("corrupted");
  json.value(archive.IsCorrupted());
  json.key("entries");
  json.beginArray();
  for (std::int32_t index = 1; index <= archive.EntryCount(); ++index) {
    writeJsonEntry(*archive.Entry(index), json);
  }
  json.endArray();
  json.endObject();
  out << '\n';
}

void ListCommand::writeJsonEntry(const ZipEntry& entry, JsonWriter& json) {
  json.beginObject();
  json.key("name");
  json.value(entry.RawPath());
  json.key("rawName");
  json.value(hexOf(entry.z_origEncodedName()));
  json.key("size");
  json.value(std::uint64_t{entry.Size()});
  json.key("compressedSize");
  json.value(std::uint64_t{entry.CompressedSize()});
  json.key("method");
  json.value(std::int64_t{entry.CompressionMethod()});
  json.key("crc32");
  json.value(crcText(entry.CRC32()));
  json.key("time");
  if (const auto time = formatTime(entry.Time())) {
    json.value(*time);
  } else {
    json.null();
  }
  json.key("isFolder");
  json.value(entry.IsDirectory());
  json.key("unixMode");
  json.value(unixModeOf(entry));
  json.key("osMadeBy");
  json.value(std::int64_t{entry.OSMadeBy()});
  json.key("comment");
  json.value(entry.Comment());
  json.endObject();
}

}  // namespace velmar::cli
