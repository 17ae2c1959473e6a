#include "common/site_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "common/build_settings.h"

namespace korrin {
namespace {

SiteSettings built_in() {
  return {build::kSiteBaseUrl,     build::kDeskBaseUrl, build::kDailyBaseUrl, build::kPicBaseUrl,
          build::kDownloadBaseUrl, build::kDevSsid,     build::kExtraCaFile,  build::kReleaseBuild};
}

// "http(s)://host[:port]" with a host of letters, digits, "." and "-" (or "[::1]"), and nothing
// after. Checked by hand: GCC 12's <regex> does not compile cleanly under the sanitizers.
bool is_base_url(const std::string& url) {
  std::string_view rest(url);
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  else
    return false;
  const std::size_t colon = rest.starts_with("[::1]") ? 5 : rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  const bool host_ok =
      host == "[::1]" || (!host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
      }));
  if (!host_ok) return false;
  if (colon >= rest.size()) return true;
  const std::string_view port = rest.substr(colon);
  return port.size() >= 2 && port.size() <= 6 && port[0] == ':' &&
         std::all_of(port.begin() + 1, port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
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
