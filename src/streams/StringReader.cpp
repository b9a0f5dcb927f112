// The input stream over bytes given at construction.
#include "streams/StringReader.h"

#include <utility>

namespace velmar {

StringReader::StringReader(std::string bytes) {
  bs = BinaryStream::OverMemory(std::move(bytes));
}

}  // namespace velmar
