#pragma once

#include <string>

#include "Console.h"
#include "Invocation.h"

namespace velmar {
class ZipArchive;
}  // namespace velmar

namespace velmar::cli {

// velmar-zip remove ARCHIVE NAME...: takes members out of the directory; their
// bytes stay in the file until compact.
class RemoveCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  // Removes every member stored under name; false after reporting none or a failure.
  static bool removeAll(ZipArchive& archive, const std::string& name, Console& console);
};

}  // namespace velmar::cli
