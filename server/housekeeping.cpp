/*
 * Turns the given time into one cut-off per kind of record and hands them all to the storage in a
 * single purge.
 */
#include "housekeeping.h"

#include "login_guard.h"

namespace korrin::server {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kReportLifeMs = 30 * 24 * kHourMs;

}  // namespace

void purge_expired(Storage& storage, std::int64_t now_ms) {
  // Sharing the guard's window keeps failures that still count.
  storage.purge({.login_states_ms = now_ms - kHourMs,
                 .reports_ms = now_ms - kReportLifeMs,
                 .failures_ms = now_ms - LoginGuard::kWindowMs});
}

}  // namespace korrin::server
