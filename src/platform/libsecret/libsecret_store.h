#pragma once
// The Secret Service of the user's desktop session (gnome-keyring, KWallet, ...) through
// libsecret. Values go to the default collection, under this program's schema and their name.
#include "platform/secret_store.h"

namespace korrin::platform::linux_desktop {

class LibsecretStore final : public SecretStore {
 public:
  Result<std::optional<std::string>> lookup(const std::string& name) override;
  Status store(const std::string& name, const std::string& value) override;
  Status clear(const std::string& name) override;
};

}  // namespace korrin::platform::linux_desktop
