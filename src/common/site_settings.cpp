/*
 * Builds the service settings from the compiled-in values and, in development builds, lays an
 * environment override over them. site_settings() does this once and hands out the same object
 * from then on. If with_dev_origins rejects the override, the built-in values stay in use and the
 * reason goes to stderr.
 */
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
  // Filled by position, so this order must match the member order of SiteSettings.
  return {build::kSiteBaseUrl,     build::kDeskBaseUrl, build::kDailyBaseUrl, build::kPicBaseUrl,
          build::kDownloadBaseUrl, build::kDevSsid,     build::kExtraCaFile,  build::kReleaseBuild};
}

bool only_of(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// "http(s)://host[:port]" with a host of letters, digits, dots and dashes (or "[::1]"), and
// nothing after it: the value goes into request URLs and into page scripts.
bool is_base_url(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  const std::string_view scheme = url.substr(0, scheme_end);
  if (scheme_end == std::string_view::npos || (scheme != "http" && scheme != "https")) return false;
  std::string_view host = url.substr(scheme_end + 3);
  std::string_view port;
  // The colons inside "[::1]" do not separate a port, so index 5, just past the bracket, is taken
  // instead. "[::1]:8080" gives port "8080"; for "[::1]" alone the index equals the size and there
  // is no port.
  const std::size_t colon = host.starts_with("[::1]") ? 5 : host.find(':');
  if (colon < host.size()) {
    if (host[colon] != ':') return false;
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (port.size() > 5 || !only_of(port, "0123456789")) return false;
  }
  return host == "[::1]" ||
         only_of(host, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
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
  // With exceptions off, malformed JSON parses to a discarded value, which is not an object, so
  // both cases share the error below.
  const nlohmann::json origins = nlohmann::json::parse(origins_json, nullptr, false);
  if (!origins.is_object()) return Error{"not a JSON object"};
  const std::pair<const char*, std::string*> fields[] = {{"site", &settings.site_base},
                                                         {"desk", &settings.desk_base},
                                                         {"daily", &settings.daily_base},
                                                         {"pic", &settings.pic_base},
                                                         {"download", &settings.download_base}};
  for (const auto& [key, target] : fields) {
    const auto it = origins.find(key);
    // An absent name keeps its current URL. `settings` is a copy, so a later bad entry discards
    // the replacements already made.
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
