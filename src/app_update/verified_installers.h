#pragma once
// The installers this process downloaded and verified, with their digests. Only these may be
// handed to upgrader.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace korrin::app_update {

class VerifiedInstallers {
 public:
  void add(const std::string& path, const std::string& sha256);
  // The digest of a verified installer at `path`, or nothing.
  std::optional<std::string> digest_of(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> digests_;
};

}  // namespace korrin::app_update
