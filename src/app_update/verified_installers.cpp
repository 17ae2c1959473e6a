/*
 * Keeps a mutex-guarded map from path to digest; adding a path again replaces its digest, and
 * lookups need exactly the same path text.
 */
#include "app_update/verified_installers.h"

namespace korrin::app_update {

void VerifiedInstallers::add(const std::string& path, const std::string& sha256) {
  std::lock_guard lock(mutex_);
  digests_[path] = sha256;
}

std::optional<std::string> VerifiedInstallers::digest_of(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = digests_.find(path);
  if (it == digests_.end()) return std::nullopt;
  // Returned as a copy, usable after the lock is released.
  return it->second;
}

}  // namespace korrin::app_update
