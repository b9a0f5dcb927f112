// libFuzzer target: the settings file reader. The bytes are a settings file;
// whatever it holds, each directive read has a lower-case name without blanks
// and a text without line breaks.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Module1.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderItem.h"
#include "platform/TextCompare.h"

namespace {

namespace Module1 = velmar::Module1;

// One file for the whole run, rewritten for each input.
const std::string& settingsPath() {
  static const std::string path = [] {
    std::string name = "/tmp/velmar-settings-fuzz.XXXXXX";
    velmar::FileDescriptor fd(::mkstemp(name.data()));
    if (!fd.valid()) std::abort();
    return name;
  }();
  return path;
}

void writeSettings(const std::string& bytes) {
  velmar::FileDescriptor fd(::open(settingsPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd.valid() || !fd.writeAll(bytes)) std::abort();
}

void checkDirectives() {
  for (std::size_t i = 1; i < Module1::gDirectives.size(); ++i) {
    const velmar::directiveClass& directive = Module1::gDirectives[i];
    if (directive.name.find(' ') != std::string::npos || velmar::FoldCase(directive.name) != directive.name ||
        directive.text.find_first_of("\r\n") != std::string::npos) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeSettings(std::string(reinterpret_cast<const char*>(data), size));
  Module1::initGlobals();
  if (!Module1::extractDirectives(velmar::FolderItem::FromAbsolutePath(settingsPath()))) std::abort();
  checkDirectives();
  return 0;
}
