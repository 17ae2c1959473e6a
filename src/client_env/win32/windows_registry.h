#pragma once
// The registry of this machine as the environment report reads it. The two roots are the real
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, or, for tests, keys that hold a prepared copy.
#include <windows.h>

#include "client_env/registry_environment.h"

namespace korrin::client_env {

class WindowsRegistry final : public Registry {
 public:
  explicit WindowsRegistry(HKEY local_machine = HKEY_LOCAL_MACHINE,
                           HKEY current_user = HKEY_CURRENT_USER)
      : local_machine_(local_machine), current_user_(current_user) {}

  bool can_open(Hive hive, std::string_view key) override;
  std::optional<RegistryValue> value(Hive hive, std::string_view key,
                                     std::string_view name) override;
  SubkeyAt subkey_at(Hive hive, std::string_view key, std::uint32_t index) override;

 private:
  HKEY root(Hive hive) const { return hive == Hive::LocalMachine ? local_machine_ : current_user_; }

  HKEY local_machine_;
  HKEY current_user_;
};

}  // namespace korrin::client_env
