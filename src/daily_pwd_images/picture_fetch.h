#pragma once
// Downloads one map picture: https only (and http to this machine in development builds), at
// most 5 redirects with every hop held to the same rule, at most 8 MiB read, and only real
// pictures kept (WebP, PNG, JPEG or GIF by their first bytes).
#include <chrono>
#include <cstddef>
#include <string>

#include "common/result.h"
#include "site_http/http_client.h"

namespace korrin::daily {

inline constexpr std::size_t kMaxPictureBytes = 8 * 1024 * 1024;
inline constexpr int kMaxRedirects = 5;

struct PictureFetchConfig {
  bool allow_loopback_http = false;
  std::chrono::milliseconds timeout{30000};
  std::string extra_ca_file;
};

// Whether an address may be fetched: https, or loopback http when the config allows it.
bool is_allowed_picture_url(const std::string& url, bool allow_loopback_http);
// Whether the bytes begin like a WebP, PNG, JPEG or GIF file.
bool looks_like_picture(std::string_view bytes);

class PictureFetcher {
 public:
  explicit PictureFetcher(PictureFetchConfig config)
      : config_(std::move(config)), client_({config_.timeout, config_.extra_ca_file}) {}

  // The picture's bytes, or the failure text.
  Result<std::string> fetch(const std::string& url);

 private:
  PictureFetchConfig config_;
  site::LazyHttpClient client_;
};

}  // namespace korrin::daily
