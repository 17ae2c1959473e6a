/*
 * Keeps secrets in a map by name, with every access under one mutex. While an unreachable text is
 * set, lookup, store and clear fail with it before touching the map, so the values stay and can be
 * read again once the text is removed.
 */
#include "platform/fake/fake_secret_store.h"

namespace korrin::platform::fake {

Result<std::optional<std::string>> FakeSecretStore::lookup(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (unreachable_) return Error{*unreachable_};
  const auto it = values_.find(name);
  // An unknown name is a success holding an empty optional, distinct from the error above.
  if (it == values_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status FakeSecretStore::store(const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (unreachable_) return Error{*unreachable_};
  values_[name] = value;
  return ok_status();
}

Status FakeSecretStore::clear(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (unreachable_) return Error{*unreachable_};
  values_.erase(name);
  return ok_status();
}

void FakeSecretStore::set_unreachable(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  unreachable_ = std::move(text);
}

std::map<std::string, std::string> FakeSecretStore::contents() const {
  std::lock_guard lock(mutex_);
  return values_;
}

}  // namespace korrin::platform::fake
