// SHA-256 on libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace velmar {

// SHA-256 over bytes given in pieces, on OpenSSL's libcrypto: it uses the
// processor's SHA instructions, many times faster than Qt's own hash here.
class Sha256Digest {
 public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  void Add(const char* bytes, std::size_t count);
  // Adds the first count bytes of the file at path; false when they cannot all be read.
  bool AddFile(const std::string& path, std::uint64_t count);
  // The digest of everything added, in lower-case hex; ends the digest.
  std::string HexResult();

 private:
  struct ContextFree {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextFree> mContext;
};

}  // namespace velmar
