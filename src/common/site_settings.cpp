#include "common/site_settings.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>

#include "common/build_settings.h"

namespace korrin {
namespace {

SiteSettings built_in() {
  return {build::kSiteBaseUrl,     build::kDeskBaseUrl, build::kDailyBaseUrl, build::kPicBaseUrl,
          build::kDownloadBaseUrl, build::kDevSsid,     build::kExtraCaFile,  build::kReleaseBuild};
}

bool is_base_url(const std::string& url) {
  static const std::regex pattern(
      R"(^https?://[A-Za-z0-9.\-]+(:[0-9]{1,5})?$|^https?://\[::1\](:[0-9]{1,5})?$)");
  return std::regex_match(url, pattern);
}

SiteSettings effective() {
  SiteSettings settings = built_in();
  if (settings.release_build) return settings;
  const char* origins = std::getenv("KORRIN_DEV_ORIGINS");
  if (origins == nullptr || *origins == '\0') return settings;
  Result<SiteSettings> overridden = with_dev_origins(settings, origins);
  if (!overridden) {
    std::fprintf(stderr, "KORRIN_DEV_ORIGINS ignored: %s\n", overridden.error().c_str());
    return settings;
  }
  return std::move(overridden).value();
}

}  // namespace

Result<SiteSettings> with_dev_origins(SiteSettings settings, std::string_view origins_json) {
  const nlohmann::json origins = nlohmann::json::parse(origins_json, nullptr, false);
  if (!origins.is_object()) return Error{"not a JSON object"};
  const std::pair<const char*, std::string*> fields[] = {{"site", &settings.site_base},
                                                         {"desk", &settings.desk_base},
                                                         {"daily", &settings.daily_base},
                                                         {"pic", &settings.pic_base},
                                                         {"download", &settings.download_base}};
  for (const auto& [key, target] : fields) {
    const auto it = origins.find(key);
    if (it == origins.end()) continue;
    if (!it->is_string() || !is_base_url(it->get<std::string>())) {
      return Error{std::string("\"") + key + "\" is not a base URL"};
    }
    *target = it->get<std::string>();
  }
  return settings;
}

const SiteSettings& site_settings() {
  static const SiteSettings settings = effective();
  return settings;
}

}  // namespace korrin
