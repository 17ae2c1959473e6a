#pragma once
// A secret store in memory that can be made unreachable, as when no Secret Service answers.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/secret_store.h"

namespace korrin::platform::fake {

class FakeSecretStore final : public SecretStore {
 public:
  Result<std::optional<std::string>> lookup(const std::string& name) override;
  Status store(const std::string& name, const std::string& value) override;
  Status clear(const std::string& name) override;

  // Every operation fails with this text while set.
  void set_unreachable(std::optional<std::string> text);
  std::map<std::string, std::string> contents() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
  std::optional<std::string> unreachable_;
};

}  // namespace korrin::platform::fake
