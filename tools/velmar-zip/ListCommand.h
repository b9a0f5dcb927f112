/*
 * Declares the list command. run opens the archive named by the first argument and writes either
 * text columns or, with --json, one JSON object, through the private writers.
 */
#pragma once

#include <ostream>

#include "Console.h"
#include "Invocation.h"

namespace velmar {
class ZipArchive;
class ZipEntry;
}  // namespace velmar

namespace velmar::cli {

class JsonWriter;

// velmar-zip list [--json] [--scan] [--encoding NAME] ARCHIVE
class ListCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  static void writeText(const ZipArchive& archive, std::ostream& out);
  static void writeJson(const ZipArchive& archive, const Invocation& invocation, std::ostream& out);
  static void writeJsonEntry(const ZipEntry& entry, JsonWriter& json);
};

}  // namespace velmar::cli
