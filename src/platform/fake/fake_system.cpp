/*
 * Answers desktop requests from settings kept under one mutex and records the requests that
 * succeed. A configured failure lasts until it is replaced by an empty optional, and a request
 * that fails adds nothing to the record or the count.
 */
#include "platform/fake/fake_system.h"

namespace korrin::platform::fake {

// The address the fake records for the default-apps settings page.
static constexpr const char* kSettingsPage = "settings:default-apps";

bool FakeSystem::is_elevated() {
  std::lock_guard lock(mutex_);
  return elevated_;
}

Status FakeSystem::start_elevated_copy() {
  std::lock_guard lock(mutex_);
  if (elevation_refusal_) return Error{*elevation_refusal_};
  // Only the count changes; is_elevated keeps its answer.
  ++elevated_starts_;
  return ok_status();
}

std::optional<OpenFailure> FakeSystem::open_uri(const std::string& uri) {
  std::lock_guard lock(mutex_);
  if (open_failure_) return open_failure_;
  opened_.push_back(uri);
  return std::nullopt;
}

// Takes no lock itself, because open_uri locks the same non-recursive mutex. Configured failures
// and recording therefore apply here too.
std::optional<OpenFailure> FakeSystem::open_default_apps_settings() {
  return open_uri(kSettingsPage);
}

void FakeSystem::set_elevated(bool elevated) {
  std::lock_guard lock(mutex_);
  elevated_ = elevated;
}

void FakeSystem::refuse_elevation(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  elevation_refusal_ = std::move(text);
}

void FakeSystem::fail_opens(std::optional<OpenFailure> failure) {
  std::lock_guard lock(mutex_);
  open_failure_ = std::move(failure);
}

std::vector<std::string> FakeSystem::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

int FakeSystem::elevated_starts() const {
  std::lock_guard lock(mutex_);
  return elevated_starts_;
}

}  // namespace korrin::platform::fake
