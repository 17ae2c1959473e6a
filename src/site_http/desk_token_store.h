#pragma once
// The desk service's login token, kept in the user's protected store under "desk_user_token".
// When the protected store does not answer (no Secret Service in this session), the token lives
// in memory until the program ends: it is never written anywhere in plain text.
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/secret_store.h"

namespace korrin::site {

inline constexpr const char* kDeskTokenName = "desk_user_token";

class DeskTokenStore {
 public:
  // `secrets` must outlive the store.
  explicit DeskTokenStore(platform::SecretStore& secrets) : secrets_(secrets) {}

  std::optional<std::string> get();
  void set(const std::string& token);
  void clear();

 private:
  // Called with the lock held: from now on the token lives in memory.
  void fall_back(const std::string& why);

  std::mutex mutex_;
  platform::SecretStore& secrets_;
  bool in_memory_ = false;
  std::optional<std::string> memory_;
};

}  // namespace korrin::site
