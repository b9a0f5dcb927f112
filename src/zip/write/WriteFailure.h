// The signal of a write that the archive stream refused.
#pragma once

namespace velmar {

// Thrown inside the writing side when the archive stream refused bytes, and
// caught there again. Not a misuse, so it is no RuntimeError.
struct WriteFailure {
  int code;  // the errno the stream recorded, or 0 when it gave none
};

}  // namespace velmar
