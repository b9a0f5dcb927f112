#pragma once

#include <string>

namespace velmar::demo {

// A fault the demo server answers with on request, for tests: a URL path that
// starts with "/fault/" + target + "/" + kind has it, target being "index" or
// "archive" (the resource that misbehaves) and kind one of:
//   a number      that HTTP status, with a small error page
//   drop          Content-Length of the whole, half the body, then the connection closes
//   stall         Content-Length of the whole, half the body, then nothing until the server stops
//   nolength      the whole body, chunked, without Content-Length
//   redirect      302 to the same resource without the fault
//   corrupt       the whole body with one byte changed
//   login         200 with a login page in place of the resource, as a school network's portal answers
//   gzip          the whole body gzip-compressed, with Content-Encoding: gzip
// For an answer to a Range request "the whole" is the rest of the file, so
// "drop" cuts every try of a resuming client. The index asked through such a
// path gives archive addresses below the same path, so
// "/fault/archive/drop/autoupdate/index.txt" leads to dropped archives.
struct Fault {
  enum class Kind { None, Status, Drop, Stall, NoLength, Redirect, Corrupt, Login, Gzip };
  enum class Target { Index, Archive };

  Kind kind = Kind::None;
  int status = 0;

  // The fault a path prefix ("" or "/fault/...") gives the target; None for another target or an unknown kind.
  static Fault Parse(const std::string& prefix, Target target);
};

}  // namespace velmar::demo
