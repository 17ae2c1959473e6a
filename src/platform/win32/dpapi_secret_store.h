#pragma once
// The user's protected store on Windows: each value is encrypted with the system's per-user data
// protection (only this user on this machine can decrypt it) and kept as a binary value, named
// like the secret, under one registry key of the current user.
#include <string>

#include "platform/secret_store.h"

namespace korrin::platform::win32 {

class DpapiSecretStore final : public SecretStore {
 public:
  // `registry_key` below HKEY_CURRENT_USER, for example "Software\\net.korrin.app\\Secrets".
  explicit DpapiSecretStore(std::string registry_key) : key_(std::move(registry_key)) {}

  Result<std::optional<std::string>> lookup(const std::string& name) override;
  Status store(const std::string& name, const std::string& value) override;
  Status clear(const std::string& name) override;

 private:
  std::string key_;
};

}  // namespace korrin::platform::win32
