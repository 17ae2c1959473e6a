#pragma once
// The elevation check and relaunch, and opening links and the default-apps settings.
#include <functional>

#include "platform/system.h"
#include "shell/command_registry.h"

namespace korrin::shell {

inline constexpr const char* kNotElevatedAfterPrompt = "未获得管理员权限（可能取消了 UAC）";
inline constexpr const char* kUnsupportedLink = "不支持的链接";
inline constexpr const char* kNoDefaultBrowser = "NO_DEFAULT_BROWSER";

struct RelaunchHooks {
  // Closes every bubble window before the elevated copy starts.
  std::function<void()> close_bubbles;
  // Releases the single-instance claim so the copy can take it, and ends this process with
  // code 0. Does not return.
  std::function<void()> hand_over_and_exit;
};

Result<Json> relaunch_as_admin(platform::System& system, const RelaunchHooks& hooks);
Result<Json> open_external_url(platform::System& system, const std::string& url);
Result<Json> open_default_apps_settings(platform::System& system);

// is_running_as_admin, relaunch_as_admin, open_external_url, open_default_apps_settings
void register_system_commands(CommandRegistry& registry, platform::System& system,
                              RelaunchHooks hooks);

}  // namespace korrin::shell
