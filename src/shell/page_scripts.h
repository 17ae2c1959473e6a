#pragma once
// Scripts the native side puts into pages so windows behave like an application, not a browser.
#include <string>

namespace korrin::shell {

// No context menu, no browser keys (developer tools, reload, print, save, view source, zoom),
// and Tab, Space and mouse presses never move the focus except onto typing controls.
const std::string& main_lock_script();

// Only the context menu and the browser keys; Ctrl+S, Tab, Space and the mouse are left to the
// editor page.
const std::string& editor_key_script();

// Defines `window.__KORRIN_SETTINGS__`: the service addresses, the developer account and the
// running version `app_version`, as this build was configured.
std::string page_settings_script(const std::string& app_version);

}  // namespace korrin::shell
