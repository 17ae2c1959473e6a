/*
 * Turns stored sign-in failures into waiting times and bounds how many password checks run
 * together. A caller asks wait_ms() first, runs check() when that is 0, and then reports the
 * outcome through failed() or succeeded(), because check() records no failure itself. Failures are
 * kept in the storage, while the slots and check counters belong to this object.
 */
#include "login_guard.h"

#include <algorithm>
#include <chrono>

#include "crypto.h"

namespace korrin::server {
namespace {

// After `slow_after` failures each try waits twice as long as the last, after `refuse_after` no
// try is taken until the window has passed.
struct Limits {
  std::int64_t slow_after, refuse_after;
};
constexpr Limits kPerAccount{3, 10};
// A client may mistype several accounts; it is trying many when it fails this often.
constexpr Limits kPerClient{10, 30};
constexpr std::int64_t kLongestPauseMs = 60'000;
constexpr auto kCheckQueueTime = std::chrono::seconds(10);

// For an account, the third failure asks for 1 second, the fifth for 4, and the ninth for 64, cut
// to 60. From the tenth on, the wait runs to the end of the window after the last failure.
std::int64_t pause_ms(const Failures& failures, const Limits& limits, std::int64_t now) {
  if (failures.count >= limits.refuse_after) return failures.last_ms + LoginGuard::kWindowMs - now;
  if (failures.count < limits.slow_after) return 0;
  const auto doublings = std::min<std::int64_t>(failures.count - limits.slow_after, 16);
  const auto pause = std::min<std::int64_t>(1000LL << doublings, kLongestPauseMs);
  return std::max<std::int64_t>(0, failures.last_ms + pause - now);
}

// The prefixes keep an account typed like a client's address from sharing its count.
std::string account_key(const std::string& account) { return "account:" + account; }
std::string client_key(const std::string& client) { return "client:" + client; }

}  // namespace

LoginGuard::LoginGuard(Storage& storage, const Clock& clock)
    : storage_(storage), clock_(clock), stand_in_hash_(hash_password(random_hex(16))) {}

std::int64_t LoginGuard::wait_ms(const std::string& account, const std::string& client) {
  const auto now = clock_.now_ms();
  const auto since = now - kWindowMs;
  return std::max(pause_ms(storage_.login_failures(account_key(account), since), kPerAccount, now),
                  pause_ms(storage_.login_failures(client_key(client), since), kPerClient, now));
}

LoginGuard::Check LoginGuard::check(const std::string* hash, const std::string& password) {
  if (!slots_.try_acquire_for(kCheckQueueTime)) return Check::Busy;
  const int running = ++running_;
  int peak = peak_;
  // A failed exchange reloads `peak`, so the loop ends once another thread has recorded as much.
  while (running > peak && !peak_.compare_exchange_weak(peak, running)) {
  }
  ++checks_;
  // Runs before `hash` is tested for null, so an unknown account takes a full check too.
  const bool verified = verify_password(hash ? *hash : stand_in_hash_, password);
  const bool match = hash != nullptr && verified;
  --running_;
  slots_.release();
  return match ? Check::Match : Check::Mismatch;
}

void LoginGuard::failed(const std::string& account, const std::string& client) {
  const auto now = clock_.now_ms();
  storage_.add_login_failure(account_key(account), now);
  storage_.add_login_failure(client_key(client), now);
}

// Leaves the client's count alone, so signing in to one account does not wipe out failures on
// others.
void LoginGuard::succeeded(const std::string& account) {
  storage_.clear_login_failures(account_key(account));
}

std::string wait_text(std::int64_t ms) {
  // Rounds up at both steps: 61,000 ms is 61 seconds and reads as 2 minutes.
  const auto seconds = std::max<std::int64_t>(1, (ms + 999) / 1000);
  return seconds <= 60 ? std::to_string(seconds) + " 秒"
                       : std::to_string((seconds + 59) / 60) + " 分钟";
}

}  // namespace korrin::server
