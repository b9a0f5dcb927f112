#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MemoryBlock.h"

namespace velmar {

class ZipArchiveData;

// The extra field of a member: the raw bytes, plus what the reader understands
// of them (a ZipIt Macintosh block, or a lone Info-ZIP Unix UX block).
class ZipExtraField {
 public:
  ZipExtraField(std::weak_ptr<const ZipArchiveData> d, std::string_view raw);

  // The raw bytes; empty when there are none.
  std::string AsData() const;
  // Type, creator and (long form only) the Mac name from a ZipIt block;
  // false and the outputs untouched without one.
  bool GetTypeCreatorName(std::string& type, std::string& creator, std::string& name) const;
  // Access and modification time (Unix seconds) of a lone UX block.
  bool GetUnixTimes(std::int32_t& access, std::int32_t& modification) const;
  bool IsLocked() const { return locked; }
  bool IsUnixType1Only() const { return hasUXonly; }
  void Lock() { locked = true; }

 private:
  std::int32_t accTime = 0;
  std::weak_ptr<const ZipArchiveData> d;  // weak: the archive state may hold this field
  std::optional<MemoryBlock> data;
  bool hasUXonly = false;
  bool locked = false;
  std::int32_t modTime = 0;
  std::int32_t zpit_rec = -1;
};

}  // namespace velmar
