#pragma once
// The desktop helpers on Linux. Injected input reaches the game from any process of the user's
// session, so the program counts as elevated and never relaunches itself. Links open with the
// desktop's default handler through GIO.
#include "platform/system.h"

namespace korrin::platform::linux_desktop {

class GioSystem final : public System {
 public:
  bool is_elevated() override { return true; }
  Status start_elevated_copy() override;
  std::optional<OpenFailure> open_uri(const std::string& uri) override;
  std::optional<OpenFailure> open_default_apps_settings() override;
};

}  // namespace korrin::platform::linux_desktop
