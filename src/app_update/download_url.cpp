/*
 * Parses the address with curl's own URL parser, decides on its scheme, and returns the text curl
 * rebuilds from the parts. Every failure ends in the same error.
 */
#include "app_update/download_url.h"

#include <curl/curl.h>

#include <memory>

namespace korrin::app_update {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

Result<std::string> normalise_download_url(std::string_view url, HttpPolicy policy) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // Curl needs a terminating zero, which a string_view does not promise.
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return Error{kBadDownloadUrl};
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
    return Error{kBadDownloadUrl};
  const std::string name = lowercase(scheme);
  curl_free(scheme);
  if (name == "http" && policy == HttpPolicy::UpgradeToHttps) {
    // An explicit port stays: it names the server, whatever it speaks.
    if (curl_url_set(parsed.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK)
      return Error{kBadDownloadUrl};
  } else if (name != "https" && name != "http") {
    return Error{kBadDownloadUrl};
  }
  char* normalised = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_URL, &normalised, 0) != CURLUE_OK)
    return Error{kBadDownloadUrl};
  // Copied first, because the text belongs to curl and is freed on the next line.
  std::string result = normalised;
  curl_free(normalised);
  return result;
}

}  // namespace korrin::app_update
