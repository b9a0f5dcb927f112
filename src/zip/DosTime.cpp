// Converting between seconds since 1970 and the DOS date and time words of ZIP headers.
#include "zip/DosTime.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace velmar {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYearField = 127;
// Offsets change at most once within a day either side of any moment.
constexpr std::int64_t kDay = 24 * 60 * 60;

// The DOS words counted as if they were UTC.
std::int64_t wallClockSeconds(DosDateTime dos) {
  using namespace std::chrono;
  const year_month month = year{kFirstYear + (dos.date >> 9)} / January + months{((dos.date >> 5) & 0x0F) - 1};
  const sys_seconds wall = sys_days{month / 1} + days{(dos.date & 0x1F) - 1} + hours{dos.time >> 11} +
                           minutes{(dos.time >> 5) & 0x3F} + seconds{(dos.time & 0x1F) * 2};
  return wall.time_since_epoch().count();
}

// localtime_r, unlike mktime, does not look at /etc/localtime again on
// every call when TZ is unset.
std::optional<std::int64_t> utcOffsetAt(std::int64_t seconds) {
  const auto clock = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&clock, &local) == nullptr) return std::nullopt;
  return local.tm_gmtoff;
}

}  // namespace

DosDateTime dosDateTime(std::int64_t seconds) {
  const auto clock = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&clock, &local) == nullptr) return {};
  const int year = std::clamp(local.tm_year + 1900 - kFirstYear, 0, kLastYearField);
  DosDateTime dos;
  dos.date = static_cast<std::uint16_t>(year * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
  dos.time = static_cast<std::uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
  return dos;
}

std::optional<std::int64_t> localSeconds(DosDateTime dos) {
  const std::int64_t wall = wallClockSeconds(dos);
  const std::optional<std::int64_t> before = utcOffsetAt(wall - kDay);
  const std::optional<std::int64_t> after = utcOffsetAt(wall + kDay);
  if (!before || !after) return std::nullopt;
  if (*before == *after) return wall - *before;
  // Near a change of offset: a reading may fit either offset, one or none.
  const auto fits = [wall](std::int64_t seconds) { return utcOffsetAt(seconds) == wall - seconds; };
  const std::int64_t early = wall - std::max(*before, *after);
  const std::int64_t late = wall - std::min(*before, *after);
  if (fits(early)) return early;
  if (fits(late)) return late;
  return wall - *before;
}

}  // namespace velmar
