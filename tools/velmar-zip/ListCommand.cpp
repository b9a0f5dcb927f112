// velmar-zip list: the members as text columns or as JSON.
#include "ListCommand.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "CommandSupport.h"
#include "JsonWriter.h"
#include "platform/EncodedString.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar::cli {

namespace {

// Two lowercase digits per byte, high nibble first. Bytes C3 A9 give "c3a9", so the stored name
// bytes can be shown whatever their encoding.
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

// Eight lowercase digits with leading zeros, plus the terminator in the buffer: 0x1F gives
// "0000001f".
std::string crcText(std::uint32_t crc) {
  std::array<char, 9> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%08x", crc);
  return buffer.data();
}

// The Unix mode lives in the high half of the external attributes.
std::uint64_t unixModeOf(const ZipEntry& entry) {
  // For example, attributes 0x81A40000 give 0x81A4, octal 100644: a regular file with mode 644.
  return static_cast<std::uint32_t>(entry.ExternalFileAttributes()) >> 16;
}

// The text listing, formatted by hand into one buffer: printf and an
// ostream call per field cost more than reading the directory itself in
// archives of hundreds of thousands of members.
class TextLines {
 public:
  // The reserve covers the flush threshold plus the line that crosses it, so appends seldom
  // reallocate.
  explicit TextLines(std::ostream& out) : mOut(out) { mBuffer.reserve(kFlushSize + 1024); }
  // The destructor writes the last partial buffer, which is under 64 KiB. Copying is deleted
  // because two copies would write the same buffered lines twice.
  ~TextLines() { flush(); }
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;

  // The columns of "%10u %10u %3d %08x %-19s " and the printable name.
  void add(const ZipEntry& entry) {
    appendRight(entry.Size(), 10);
    mBuffer += ' ';
    appendRight(entry.CompressedSize(), 10);
    mBuffer += ' ';
    appendRight(static_cast<std::uint32_t>(entry.CompressionMethod()), 3);
    mBuffer += ' ';
    appendHex(entry.CRC32());
    mBuffer += ' ';
    appendTime(entry.Time());
    mBuffer += ' ';
    mBuffer += printable(entry.RawPath());
    mBuffer += '\n';
    // The size is checked only after a whole line, so every write ends on a line boundary.
    if (mBuffer.size() >= kFlushSize) flush();
  }

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;
  static constexpr std::size_t kTimeWidth = 19;

  void flush() {
    mOut.write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
    mBuffer.clear();
  }

  // Ten characters hold any 32-bit value (4294967295). Shorter numbers are left-padded with spaces
  // and longer ones are not cut: 42 at width 10 gives eight spaces and then "42".
  void appendRight(std::uint32_t value, std::size_t width) {
    std::array<char, 10> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = static_cast<std::size_t>(end - digits.data());
    if (length < width) mBuffer.append(width - length, ' ');
    mBuffer.append(digits.data(), length);
  }

  void appendHex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Shifts from 28 down to 0 give eight nibbles, high first, which matches %08x.
    for (int shift = 28; shift >= 0; shift -= 4) mBuffer += kDigits[(value >> shift) & 0xF];
  }

  // As formatTime writes it, padded to 19 columns. Members often share a
  // time, so the last conversion is kept.
  void appendTime(const std::optional<std::int64_t>& seconds) {
    // The comparison includes the empty optional. The initial mLastTime already holds "-" padded
    // for an empty mLastSeconds, so an undated first member needs no conversion.
    if (seconds != mLastSeconds) {
      mLastSeconds = seconds;
      mLastTime = formatTime(seconds).value_or("-");
      // Only shorter text is padded to 19 columns; longer text is kept whole.
      if (mLastTime.size() < kTimeWidth) mLastTime.resize(kTimeWidth, ' ');
    }
    mBuffer += mLastTime;
  }

  std::ostream& mOut;
  std::string mBuffer;
  std::optional<std::int64_t> mLastSeconds;
  std::string mLastTime = std::string("-").append(kTimeWidth - 1, ' ');
};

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
  TextLines lines(out);
  // Members are numbered from 1 up to EntryCount, inclusive.
  for (std::int32_t index = 1; index <= archive.EntryCount(); ++index) {
    lines.add(*archive.Entry(index));
  }
}

void ListCommand::writeJson(const ZipArchive& archive, const Invocation& invocation, std::ostream& out) {
  JsonWriter json(out);
  json.beginObject();
  json.key("comment");
  // Only the archive comment is decoded with the chosen encoding. Names are written as raw bytes,
  // and quoted replaces any that are not UTF-8.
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
  // The explicit widening picks one JsonWriter overload: unsigned for sizes, signed for method and
  // osMadeBy.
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
    // Where the text listing shows "-", JSON writes null.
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
