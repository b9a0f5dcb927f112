// Reading a member's deflate data as a gzip stream: prefix, the stored bytes, suffix.
#include "zip/ZipBinaryStreamReader.h"

#include <algorithm>
#include <utility>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/Yield.h"

namespace velmar {

ZipBinaryStreamReader::ZipBinaryStreamReader(BinaryStream& stream, std::int64_t length, std::string prefix,
                                             std::string suffix)
    : prefixLen(static_cast<std::uint32_t>(prefix.size())),
      prefixStr(std::move(prefix)),
      streamLen(std::max<std::int64_t>(length, 0)),
      suffixLen(static_cast<std::uint32_t>(suffix.size())),
      suffixStr(std::move(suffix)),
      theStream(stream) {
  leftToRead = prefixLen + streamLen + suffixLen;
}

std::string ZipBinaryStreamReader::Read(std::int32_t count) {
  std::int64_t wanted = std::max<std::int32_t>(count, 0);
  if (wanted > leftToRead) {
    wanted = leftToRead;
    if (wanted == 0) {
      errCode = kReadPastEnd;
    }
  }
  if (wanted == 0) {
    return {};
  }
  leftToRead -= wanted;
  try {
    return fetch(wanted);
  } catch (const RuntimeError&) {
    errCode = kRuntimeError;
    return {};
  }
}

std::string ZipBinaryStreamReader::fetch(std::int64_t count) {
  std::string out;
  while (static_cast<std::int64_t>(out.size()) < count) {
    const std::int64_t missing = count - static_cast<std::int64_t>(out.size());
    if (prefixLen > 0) {
      const auto take = static_cast<std::uint32_t>(std::min<std::int64_t>(prefixLen, missing));
      out.append(prefixStr, prefixStr.size() - prefixLen, take);
      prefixLen -= take;
    } else if (streamLen > 0) {
      const std::int64_t take = std::min(streamLen, missing);
      // A short read (the archive ends early) still uses up what was asked
      // for, so the suffix follows and the decompressor sees the gap.
      out += theStream.Read(static_cast<std::size_t>(take));
      streamLen -= take;
    } else if (suffixLen > 0) {
      const auto take = static_cast<std::uint32_t>(std::min<std::int64_t>(suffixLen, missing));
      out.append(suffixStr, suffixStr.size() - suffixLen, take);
      suffixLen -= take;
    } else {
      break;
    }
    Yield();
  }
  return out;
}

}  // namespace velmar
