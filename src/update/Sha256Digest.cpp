// SHA-256 on libcrypto.
#include "update/Sha256Digest.h"

#include <fcntl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <vector>

#include "platform/FileDescriptor.h"

namespace velmar {
namespace {

// One mebibyte per read, so a large archive never has to fit in memory.
constexpr std::size_t kReadChunk = 1 << 20;
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

void Sha256Digest::ContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

// The context is set up for SHA-256 once here, and HexResult finalises it.
Sha256Digest::Sha256Digest() : mContext(EVP_MD_CTX_new()) { EVP_DigestInit_ex(mContext.get(), EVP_sha256(), nullptr); }

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::Add(const char* bytes, std::size_t count) { EVP_DigestUpdate(mContext.get(), bytes, count); }

bool Sha256Digest::AddFile(const std::string& path, std::uint64_t count) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  std::vector<char> chunk(kReadChunk);
  while (count > 0) {
    // Taking the minimum keeps the last read from going past count. For example, count 2.5 MiB
    // reads 1, 1 and 0.5 MiB.
    const ssize_t got = ::read(fd.get(), chunk.data(), std::min<std::uint64_t>(count, chunk.size()));
    // 0, a file shorter than count, and -1, a read error, both fail. Bytes already added stay in
    // the digest.
    if (got <= 0) return false;
    Add(chunk.data(), static_cast<std::size_t>(got));
    count -= static_cast<std::uint64_t>(got);
  }
  return true;
}

std::string Sha256Digest::HexResult() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(mContext.get(), digest, &length);
  std::string hex;
  // SHA-256 gives 32 bytes, so 64 hex digits. Each byte is written high nibble first, so 0xA3
  // becomes "a3".
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHexDigits[digest[i] >> 4];
    hex += kHexDigits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace velmar
