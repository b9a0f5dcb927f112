#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

// Sequential writing of bytes to a target. Failures are results: the stream
// records one error until ClearError (a new Open replaces it). Write, Skip,
// Flush and PreAllocate before a successful Open raise RuntimeError. The
// destructor closes.
class SeqDataOutputStream {
 public:
  virtual ~SeqDataOutputStream() = default;

  virtual void ClearError() = 0;
  // True when no error occurred; true on a closed stream.
  virtual bool Close() = 0;
  virtual bool Flush() = 0;
  // Code 0 and an empty message when no error is recorded.
  virtual void GetErrorDescription(std::int32_t& code, std::string& message) const = 0;
  // Creates or empties the target; on an open stream true and nothing changes.
  virtual bool Open() = 0;
  // Leaves a gap of count bytes; their content is unspecified.
  virtual bool Skip(std::uint64_t count) = 0;
  virtual bool Write(std::string_view data) = 0;
  // Announces the final size so the target can be sized once.
  virtual void PreAllocate(std::uint64_t size) = 0;

 protected:
  SeqDataOutputStream() = default;
  SeqDataOutputStream(const SeqDataOutputStream&) = delete;
  SeqDataOutputStream& operator=(const SeqDataOutputStream&) = delete;
};

}  // namespace velmar
