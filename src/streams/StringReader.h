#pragma once

#include <string>

#include "streams/FileReader.h"

namespace velmar {

// Reads the bytes given at construction; open from the start. Once closed it
// cannot be opened again, as there is no file behind it.
class StringReader : public FileReader {
 public:
  explicit StringReader(std::string bytes);
};

}  // namespace velmar
