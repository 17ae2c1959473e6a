#pragma once
// Who may try a password on the sign-in form, and the password checks themselves. Failures are
// counted per account (as typed, known or not) and per client: after a few, each further try has
// to wait longer; after more, tries are refused until a quarter of an hour has passed since the
// last failure. A check for an unknown account costs what a wrong password costs, so the answers'
// times tell no one which accounts exist, and only a few checks (64 MiB each) run at once.
#include <atomic>
#include <cstdint>
#include <semaphore>
#include <string>

#include "clock.h"
#include "storage.h"

namespace korrin::server {

class LoginGuard {
 public:
  static constexpr std::int64_t kWindowMs = 15LL * 60 * 1000;
  static constexpr int kConcurrentChecks = 4;

  enum class Check { Match, Mismatch, Busy };

  LoginGuard(Storage& storage, const Clock& clock);

  // How long a try for `account` from `client` has to wait; 0 when it may go ahead.
  std::int64_t wait_ms(const std::string& account, const std::string& client);
  // Checks `password` against `hash`, or against a stand-in of the same cost when the account is
  // unknown (null). Busy when no check could start within a few seconds.
  Check check(const std::string* hash, const std::string& password);
  void failed(const std::string& account, const std::string& client);
  void succeeded(const std::string& account);

  // For the test hooks: the checks run so far, and the most that ran at once.
  std::int64_t checks() const { return checks_; }
  int peak_checks() const { return peak_; }

 private:
  Storage& storage_;
  const Clock& clock_;
  std::string stand_in_hash_;
  std::counting_semaphore<kConcurrentChecks> slots_{kConcurrentChecks};
  std::atomic<std::int64_t> checks_{0};
  std::atomic<int> running_{0}, peak_{0};
};

// "30 秒" or "15 分钟": a wait as the sign-in form names it.
std::string wait_text(std::int64_t ms);

}  // namespace korrin::server
