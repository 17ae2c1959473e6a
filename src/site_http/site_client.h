#pragma once
// The main site as native code reaches it, through two shared clients: one for site_http, one for
// uploads.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/json_number.h"
#include "common/result.h"
#include "site_http/http_client.h"
#include "site_http/site_rules.h"

namespace korrin::site {

struct SiteClientConfig {
  std::string base_url;  // scheme and host, no trailing slash
  std::chrono::milliseconds request_timeout{20000};
  std::chrono::milliseconds upload_timeout{90000};
  std::string extra_ca_file;
};

struct SiteHttpResponse {
  long status = 0;
  std::string body;  // valid UTF-8
};

// {"status", "body"} in that order, as pages read it.
Json response_json(const SiteHttpResponse& response);

class SiteClient {
 public:
  explicit SiteClient(SiteClientConfig config)
      : config_(std::move(config)),
        json_client_({config_.request_timeout, config_.extra_ca_file}),
        upload_client_({config_.upload_timeout, config_.extra_ca_file}) {}

  // One JSON request: every check first, then the request; any status resolves.
  Result<SiteHttpResponse> request(SiteRequest request);
  // One multipart upload, likewise.
  Result<SiteHttpResponse> upload(const SiteUpload& upload);
  // The raw answer to a GET of a site path through site_http's client, path rule and header
  // rule (a refusal is the error); bodies over `max_body` fail as too large. For callers that
  // want bytes rather than text.
  Result<HttpOutcome> get_bytes(const std::string& path, const std::string& authorization,
                                std::size_t max_body);

 private:
  SiteClientConfig config_;
  LazyHttpClient json_client_;
  LazyHttpClient upload_client_;
};

}  // namespace korrin::site
