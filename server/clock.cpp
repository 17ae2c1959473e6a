/*
 * Keeps no time of its own: the clock reads the system time plus one atomic offset, so a clock
 * that was set goes on running. Dates are worked out by calendar arithmetic, without the process's
 * time zone.
 */
#include "clock.h"

#include <chrono>
#include <cstdio>

namespace korrin::server {
namespace {

std::int64_t system_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::int64_t Clock::now_ms() const { return system_ms() + offset_ms_; }

// With the system at 1000 ms, setting 5000 stores 4000, and 10 ms later now_ms gives 5010.
void Clock::set_now_ms(std::int64_t now_ms) { offset_ms_ = now_ms - system_ms(); }

std::string Clock::day() const {
  constexpr std::int64_t kChinaOffsetMs = 8 * 3600 * 1000;
  // The shift comes before the cut to whole days: 16:30 UTC on the 1st becomes 00:30 on the 2nd,
  // so the 2nd is returned.
  const std::chrono::sys_days days{
      std::chrono::floor<std::chrono::days>(std::chrono::milliseconds(now_ms() + kChinaOffsetMs))};
  const std::chrono::year_month_day ymd{days};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

std::string iso_time(std::int64_t ms) {
  const auto point =
      std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms));
  // Floor rounds to the earlier day even before 1970, so -1 ms gives 23:59:59.999 on 1969-12-31.
  const auto days = std::chrono::floor<std::chrono::days>(point);
  const std::chrono::year_month_day ymd{days};
  const std::chrono::hh_mm_ss time{point - days};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

}  // namespace korrin::server
