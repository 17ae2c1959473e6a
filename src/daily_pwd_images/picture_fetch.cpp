/*
 * Downloads a picture by walking redirects in its own loop, so each new target passes
 * is_allowed_picture_url before a request goes to it. The first answer that is not followed as a
 * redirect settles the result: its status is checked, then the first bytes of its body. Every
 * failure comes back as an Error text, and nothing is retried.
 */
#include "daily_pwd_images/picture_fetch.h"

#include <curl/curl.h>

#include <array>

namespace korrin::daily {
namespace {

constexpr const char* kSendFailed = "下载地图图失败: ";

// The scheme and host of an absolute URL, lower-cased by the parser; nullopt when it is not one.
std::optional<std::pair<std::string, std::string>> scheme_and_host(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return std::nullopt;
  std::optional<std::pair<std::string, std::string>> result;
  // curl_url_get allocates each string for the caller to free. Starting from null lets the one
  // cleanup path serve a failure at any step, since curl_free ignores null.
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
    result.emplace(scheme, host);
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  return result;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool is_allowed_picture_url(const std::string& url, bool allow_loopback_http) {
  const auto parts = scheme_and_host(url);
  if (!parts) return false;
  const auto& [scheme, host] = *parts;
  if (scheme == "https") return true;
  // The parser keeps the brackets of an IPv6 host, so they are part of the comparison.
  return allow_loopback_http && scheme == "http" &&
         (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

bool looks_like_picture(std::string_view bytes) {
  const auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
  };
  // A RIFF file holds a four-byte size after its tag, so WEBP is looked for at offset 8 and needs
  // at least 12 bytes.
  return starts("\x89PNG\r\n\x1a\n") || starts("\xFF\xD8\xFF") || starts("GIF87a") ||
         starts("GIF89a") || (starts("RIFF") && starts("WEBP", 8));
}

Result<std::string> PictureFetcher::fetch(const std::string& url) {
  auto shared = client_.get();
  if (!shared) return Error{kSendFailed + shared.error()};
  std::string next = url;
  // Hop 0 is the original address, hence <=: with a limit of 5 up to six requests go out, and a
  // redirect from the sixth ends in the error after the loop.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!is_allowed_picture_url(next, config_.allow_loopback_http))
      return Error{kSendFailed + std::string("地址不被允许")};
    site::HttpRequest request;
    request.method = "GET";
    request.url = next;
    request.max_body = kMaxPictureBytes;
    site::HttpOutcome outcome = (*shared)->perform(request);
    if (!outcome.response) {
      switch (outcome.failure.kind) {
        case site::HttpFailure::Kind::Send:
          return Error{kSendFailed + outcome.failure.text};
        case site::HttpFailure::Kind::Read:
          return Error{outcome.failure.text};
        case site::HttpFailure::Kind::TooLarge:
          return Error{"地图图超过 8MB"};
      }
    }
    const site::HttpResponse& response = *outcome.response;
    // A redirect status without a target falls through and is reported as a plain HTTP status,
    // such as 302.
    if (is_redirect(response.status) && !response.redirect_url.empty()) {
      next = response.redirect_url;
      continue;
    }
    if (response.status < 200 || response.status > 299)
      return Error{"下载地图图 HTTP " + std::to_string(response.status)};
    if (!looks_like_picture(response.body)) return Error{"地图图不是图片"};
    return std::move(outcome.response->body);
  }
  return Error{kSendFailed + std::string("重定向过多")};
}

}  // namespace korrin::daily
