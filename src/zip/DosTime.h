#pragma once

#include <cstdint>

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

}  // namespace velmar
