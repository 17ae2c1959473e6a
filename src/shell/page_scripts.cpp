/*
 * Builds a script that assigns the site settings and app version to a frozen global object; the
 * JSON library's dump quotes and escapes the strings as literals.
 */
#include "shell/page_scripts.h"

#include <nlohmann/json.hpp>

#include "common/site_settings.h"

namespace korrin::shell {

std::string page_settings_script(const std::string& app_version) {
  const SiteSettings& settings = site_settings();
  const nlohmann::json values = {
      {"siteBase", settings.site_base},   {"deskBase", settings.desk_base},
      {"dailyBase", settings.daily_base}, {"picBase", settings.pic_base},
      {"devSsid", settings.dev_ssid},     {"appVersion", app_version}};
  return "window.__KORRIN_SETTINGS__ = Object.freeze(" + values.dump() + ");";
}

}  // namespace korrin::shell
