// The shared client of a service, made on first use by whichever HTTP client this build has.
#include "site_http/http_client.h"

namespace korrin::site {

Result<std::shared_ptr<HttpClient>> LazyHttpClient::get() {
  std::lock_guard lock(mutex_);
  if (!client_) {
    auto created = HttpClient::create(options_);
    if (!created) return Error{created.error()};
    client_ = std::move(*created);
  }
  return client_;
}

}  // namespace korrin::site
