#pragma once
// The online services' addresses as this build was configured, the same for native code and
// pages. A development build lets KORRIN_DEV_ORIGINS (a JSON object with any of "site", "desk",
// "daily", "pic", "download") point it at a korrin-server on other ports; a release build never
// reads the environment. The extra CA file is never taken from the environment.
#include <string>
#include <string_view>

#include "common/result.h"

namespace korrin {

struct SiteSettings {
  std::string site_base;
  std::string desk_base;
  std::string daily_base;
  std::string pic_base;
  std::string download_base;
  std::string dev_ssid;
  std::string extra_ca_file;
  bool release_build = false;
};

// The settings of this build, with the development override applied once, on first use.
const SiteSettings& site_settings();

// `settings` with the base URLs that `origins_json` names replaced. Each must be an http(s)
// URL without a path or trailing slash; anything else fails and changes nothing.
Result<SiteSettings> with_dev_origins(SiteSettings settings, std::string_view origins_json);

}  // namespace korrin
