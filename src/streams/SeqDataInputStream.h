#pragma once

#include <cstdint>
#include <string>

namespace velmar {

// Sequential reading of bytes from a source. Failures are results: the stream
// records one error until ClearError (a new Open replaces it). Read and Skip
// before a successful Open raise RuntimeError. The destructor closes.
class SeqDataInputStream {
 public:
  virtual ~SeqDataInputStream() = default;

  virtual void ClearError() = 0;
  virtual void Close() = 0;
  // True when closed or when no bytes are left. (EOF is a C macro, hence the spelling.)
  virtual bool Eof() const = 0;
  // Code 0 and an empty message when no error is recorded.
  virtual void GetErrorDescription(std::int32_t& code, std::string& message) const = 0;
  virtual bool HadError() const = 0;
  // Prepares reading from the first byte; on an open stream true and nothing changes.
  virtual bool Open() = 0;
  // Up to count bytes; fewer at the end, empty there.
  virtual std::string Read(std::int32_t count) = 0;
  // False when that would pass the end.
  virtual bool Skip(std::uint64_t count) = 0;

 protected:
  SeqDataInputStream() = default;
  SeqDataInputStream(const SeqDataInputStream&) = delete;
  SeqDataInputStream& operator=(const SeqDataInputStream&) = delete;
};

}  // namespace velmar
