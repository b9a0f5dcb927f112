#pragma once

#include <cstdint>
#include <optional>

namespace velmar {

// The 16-bit date and time words of ZIP headers, in local time.
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// The DOS form of seconds since 1970 UTC. Years outside 1980..2107, which
// the 7-bit year field cannot hold, are clamped to its ends; seconds are
// halved, as the format keeps only even ones.
DosDateTime dosDateTime(std::int64_t seconds);

// Seconds since 1970 UTC of DOS words read as local time, with the rules in
// force on that day; fields out of range carry over as with mktime. A time
// the clocks skip when summer time starts counts with the offset before the
// change (02:30 becomes 03:30 summer time), a time they pass twice as the
// first of the two. Nothing when the system cannot convert the time.
std::optional<std::int64_t> localSeconds(DosDateTime dos);

}  // namespace velmar
