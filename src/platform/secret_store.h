#pragma once
// The user's protected store for credentials (on Linux the Secret Service, on Windows data
// protection): values kept by name, readable only by this user, never in plain text on disk.
#include <optional>
#include <string>

#include "common/result.h"

namespace korrin::platform {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The value stored under `name`, or nullopt when there is none. Fails with the system's text
  // when the store cannot be reached.
  virtual Result<std::optional<std::string>> lookup(const std::string& name) = 0;
  virtual Status store(const std::string& name, const std::string& value) = 0;
  // Removing a value that is not there succeeds.
  virtual Status clear(const std::string& name) = 0;
};

}  // namespace korrin::platform
