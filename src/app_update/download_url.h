#pragma once
// Which download addresses the update accepts: https as given, http upgraded to https whatever
// its host, nothing else.
#include <string>
#include <string_view>

#include "common/result.h"

namespace korrin::app_update {

inline constexpr const char* kBadDownloadUrl = "下载地址无效";

enum class HttpPolicy {
  UpgradeToHttps,
  // Tests against a plain-http server on 127.0.0.1 keep http.
  KeepHttp,
};

// The URL's normalised text, or "下载地址无效".
Result<std::string> normalise_download_url(std::string_view url, HttpPolicy policy);

}  // namespace korrin::app_update
