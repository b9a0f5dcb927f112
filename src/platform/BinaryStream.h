#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmar {

class FolderItem;

// A random-access byte stream over a file or over memory, with a 64-bit
// position and length. Reads go through a buffer, so many small reads cost
// no system call each. Multi-byte values follow the endian switch
// (little-endian by default). Reading past the end yields fewer bytes (or 0
// for a number) and no error; a failed system call sets LastErrorCode. A
// failed write also sets WriteError, which stays until ClearWriteError: a
// buffered write may only fail when a later call writes the buffer back, and
// a writer that checks WriteError at its end sees that failure too.
class BinaryStream {
 public:
  // Opens an existing file; nullptr when it cannot be opened (errorCode gets errno).
  static std::unique_ptr<BinaryStream> Open(const FolderItem& file, bool writeable,
                                            int* errorCode = nullptr);
  // Creates a file for reading and writing; an existing one is emptied when
  // overwrite is true and refused (nullptr) otherwise.
  static std::unique_ptr<BinaryStream> Create(const FolderItem& file, bool overwrite,
                                              int* errorCode = nullptr);
  // A readable and writeable stream over memory that grows as it is written.
  static std::unique_ptr<BinaryStream> OverMemory(std::string bytes = {});

  static constexpr std::size_t kSequentialGrowth = 4;

  virtual ~BinaryStream();
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;

  bool LittleEndian() const { return mLittleEndian; }
  void SetLittleEndian(bool littleEndian) { mLittleEndian = littleEndian; }

  std::uint64_t Position() const;
  void SetPosition(std::uint64_t position);
  std::uint64_t Length() const;
  // Truncates, or extends with zero bytes; the position is kept.
  void SetLength(std::uint64_t length);
  bool Eof() const;
  bool IsOpen() const;
  bool IsWriteable() const;

  std::string Read(std::size_t count);
  // Up to count bytes into bytes, without a string in between; the number read.
  std::size_t Read(char* bytes, std::size_t count);
  std::uint8_t ReadUInt8();
  std::int8_t ReadInt8();
  std::uint16_t ReadUInt16();
  std::int16_t ReadInt16();
  std::uint32_t ReadUInt32();
  std::int32_t ReadInt32();
  std::uint64_t ReadUInt64();

  void Write(std::string_view bytes);
  void WriteUInt8(std::uint8_t value);
  void WriteUInt16(std::uint16_t value);
  void WriteUInt32(std::uint32_t value);
  void WriteUInt64(std::uint64_t value);

  // Pushes buffered writes to the system; false when that failed.
  bool Flush();
  // The length the system holds for the file now (another writer may have
  // changed it), without buffered writes; Length() for memory. Nothing when
  // the system cannot tell.
  std::optional<std::uint64_t> StoredLength() const;
  // Flushes and releases the file; later calls other than IsOpen and Close are misuse.
  void Close();

  // 0, or the errno of the last failed system call.
  int LastErrorCode() const { return mLastErrorCode; }
  // 0, or the errno of the first write (or length change) that failed since
  // the last ClearWriteError; bytes written after it may be lost as well.
  int WriteError() const { return mWriteError; }
  void ClearWriteError() { mWriteError = 0; }
  // The bytes of a memory stream, also after Close; throws RuntimeError for a file stream.
  const std::string& MemoryData() const;

 protected:
  BinaryStream(std::uint64_t length, bool writeable);

  // The back end. Each call reports failure with errno set.
  // Up to count bytes from offset; fewer only at the end; -1 on failure.
  virtual std::int64_t readAt(std::uint64_t offset, char* bytes, std::size_t count) = 0;
  // All count bytes at offset, a gap before it reading as zeros.
  virtual bool writeAt(std::uint64_t offset, const char* bytes, std::size_t count) = 0;
  // Truncates, or extends with zeros.
  virtual bool resize(std::uint64_t length) = 0;
  // Gives the file (or whatever the back end holds) back to the system.
  virtual bool release() = 0;
  // Bytes of the read/write window; 0 makes every access go straight to the
  // back end. Sequential access grows the window up to kSequentialGrowth times this.
  virtual std::size_t bufferCapacity() const = 0;
  virtual const std::string* memoryBytes() const { return nullptr; }
  virtual std::optional<std::uint64_t> storedLength() const { return mLength; }
  // Let a back end that cannot read, or cannot move to position, refuse
  // before anything happens (by throwing RuntimeError); the defaults allow it.
  virtual void checkRead() const {}
  virtual void checkSeek(std::uint64_t /*position*/) const {}

  bool mLittleEndian = true;
  int mLastErrorCode = 0;

 private:
  void requireOpen() const;
  bool requireWriteable();
  void recordError();
  void recordWriteError();
  std::uint64_t remaining() const;
  std::uint64_t windowEnd() const { return mWindowStart + mWindowFill; }
  bool windowHolds(std::uint64_t position) const;
  // The capacity of a window that starts at position: doubled while the
  // stream is read or written straight on, the back end's own size otherwise.
  std::size_t nextWindowCapacity(std::uint64_t position);
  bool flushWindow();
  bool fillWindow(std::uint64_t position);
  std::size_t readInto(char* bytes, std::size_t count);
  void writeFrom(const char* bytes, std::size_t count);
  template <typename T>
  T readInteger();
  template <typename T>
  void writeInteger(T value);

  int mWriteError = 0;
  bool mOpen = true;
  bool mWriteable;
  std::uint64_t mPosition = 0;
  std::uint64_t mLength;
  // The window caches bytes [mWindowStart, mWindowStart + mWindowFill) of the
  // stream's content; [mDirtyFrom, mDirtyTo) of it is not yet written back.
  std::unique_ptr<char[]> mWindow;
  std::size_t mWindowAllocated = 0;
  std::size_t mWindowCapacity = 0;  // of the current window, at most mWindowAllocated
  std::uint64_t mWindowStart = 0;
  std::size_t mWindowFill = 0;
  std::size_t mDirtyFrom = 0;
  std::size_t mDirtyTo = 0;
};

}  // namespace velmar
