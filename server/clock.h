#pragma once
// The server's clock: the system clock plus an offset the test hooks may set, so tests can move
// token expiry, login states and the day of the daily passwords without waiting.
#include <atomic>
#include <cstdint>
#include <string>

namespace korrin::server {

class Clock {
 public:
  std::int64_t now_ms() const;
  void set_now_ms(std::int64_t now_ms);
  void advance_ms(std::int64_t delta_ms) { offset_ms_ += delta_ms; }
  // The service's calendar day (China Standard Time) as "YYYY-MM-DD".
  std::string day() const;

 private:
  std::atomic<std::int64_t> offset_ms_{0};
};

// A time as ISO 8601 in UTC with milliseconds: "2026-12-15T11:29:43.120Z".
std::string iso_time(std::int64_t ms);

}  // namespace korrin::server
