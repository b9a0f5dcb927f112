#include "zip/DosTime.h"

#include <algorithm>
#include <ctime>

namespace velmar {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYearField = 127;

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

}  // namespace velmar
