/*
 * Keeps one token in the secret store until a call there fails, then works from memory for the
 * rest of the object's life. Each public method holds the mutex throughout, so a failure, the
 * switch and the answer from memory form one step.
 */
#include "site_http/desk_token_store.h"

#include <cstdio>

namespace korrin::site {

void DeskTokenStore::fall_back(const std::string& why) {
  if (in_memory_) return;
  in_memory_ = true;
  // Only the store's own text: the token never reaches a log.
  std::fprintf(stderr, "desk token kept in memory for this session: %s\n", why.c_str());
}

std::optional<std::string> DeskTokenStore::get() {
  std::lock_guard lock(mutex_);
  if (!in_memory_) {
    auto found = secrets_.lookup(kDeskTokenName);
    if (found) return *found;
    // Nothing has been put in memory_ before the switch, so this first failing read returns no
    // token.
    fall_back(found.error());
  }
  return memory_;
}

void DeskTokenStore::set(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (!in_memory_) {
    const Status stored = secrets_.store(kDeskTokenName, token);
    if (stored) return;
    fall_back(stored.error());
  }
  memory_ = token;
}

void DeskTokenStore::clear() {
  std::lock_guard lock(mutex_);
  memory_.reset();
  if (!in_memory_) {
    const Status cleared = secrets_.clear(kDeskTokenName);
    if (!cleared) fall_back(cleared.error());
  }
}

}  // namespace korrin::site
