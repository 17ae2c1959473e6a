#pragma once
// A desktop that opens nothing: it records what it was asked to open and fails on request.
#include <mutex>
#include <vector>

#include "platform/system.h"

namespace korrin::platform::fake {

class FakeSystem final : public System {
 public:
  bool is_elevated() override;
  Status start_elevated_copy() override;
  std::optional<OpenFailure> open_uri(const std::string& uri) override;
  std::optional<OpenFailure> open_default_apps_settings() override;

  void set_elevated(bool elevated);
  // start_elevated_copy fails with this text while set.
  void refuse_elevation(std::optional<std::string> text);
  // Every open fails like this while set.
  void fail_opens(std::optional<OpenFailure> failure);
  std::vector<std::string> opened() const;
  int elevated_starts() const;

 private:
  mutable std::mutex mutex_;
  bool elevated_ = true;
  std::optional<std::string> elevation_refusal_;
  std::optional<OpenFailure> open_failure_;
  std::vector<std::string> opened_;
  int elevated_starts_ = 0;
};

}  // namespace korrin::platform::fake
