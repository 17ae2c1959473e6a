#pragma once
// The script the native side puts into every page before its own scripts run.
#include <string>

namespace korrin::shell {

// Defines `window.__KORRIN_SETTINGS__`: the service addresses, the developer account and the
// running version `app_version`, as this build was configured.
std::string page_settings_script(const std::string& app_version);

}  // namespace korrin::shell
