#pragma once
// One libcurl client shared by many threads: each request gets its own transfer, and the
// transfers share one connection pool, so connections stay open between requests. Redirects are
// never followed here (callers that follow them check every hop themselves), only http and https
// are spoken, TLS is always verified, no cookie is kept and nothing is logged.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace korrin::site {

struct HttpClientOptions {
  // The whole request, from connecting to the last byte of the body.
  std::chrono::milliseconds timeout{20000};
  // Trusted in addition to the system's certificates when not empty.
  std::string extra_ca_file;
};

// One part of a multipart/form-data body: a text field, or a file when `filename` is set.
struct FormPart {
  std::string name;
  std::string value;
  std::optional<std::string> filename;
  std::string content_type;
};

struct HttpRequest {
  std::string method;  // upper case
  std::string url;
  // Sent exactly as given, in order; nothing else of our own is added.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // A multipart form instead of a body (POST).
  std::vector<FormPart> form;
  // The largest body read; a longer one stops the transfer at once.
  std::size_t max_body = 8 * 1024 * 1024;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // The Location of a redirect answer, resolved against the request URL; empty otherwise.
  std::string redirect_url;
};

struct HttpFailure {
  enum class Kind {
    Send,     // no answer: connecting, TLS, the time-out before the headers, a refused header
    Read,     // the answer's headers came, its body did not
    TooLarge  // the body passed max_body
  };
  Kind kind;
  std::string text;  // the client's own description
};

// The answer or why there is none.
struct HttpOutcome {
  std::optional<HttpResponse> response;
  HttpFailure failure{HttpFailure::Kind::Send, ""};
};

class HttpClient {
 public:
  // Fails with the client's text when libcurl cannot be set up.
  static Result<std::shared_ptr<HttpClient>> create(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Safe to call from any number of threads at once.
  HttpOutcome perform(const HttpRequest& request) const;

 private:
  struct Shared;
  explicit HttpClient(HttpClientOptions options, std::unique_ptr<Shared> shared);

  HttpClientOptions options_;
  std::unique_ptr<Shared> shared_;
};

// One shared client for a service: created on first use, once even when first calls race, and
// tried again on the next call when creating it failed.
class LazyHttpClient {
 public:
  explicit LazyHttpClient(HttpClientOptions options) : options_(std::move(options)) {}

  Result<std::shared_ptr<HttpClient>> get();

 private:
  HttpClientOptions options_;
  std::mutex mutex_;
  std::shared_ptr<HttpClient> client_;
};

}  // namespace korrin::site
