/*
 * Turns checked page requests into HTTP requests against the configured base URL. Each public
 * method runs its rules before it asks for a client, so a refused request causes no traffic.
 * request() and upload() share send(), which maps failures to page texts and decodes the body,
 * while get_bytes() hands back the raw outcome. JSON calls and raw downloads use one lazy client
 * and uploads another, each with its own time-out and connection pool.
 */
#include "site_http/site_client.h"

namespace korrin::site {
namespace {

void add_authorization(HttpRequest& request, const std::string& authorization) {
  if (!authorization.empty()) request.headers.emplace_back("authorization", authorization);
}

// The answer as text, or the failure in the site bridge's words.
Result<SiteHttpResponse> send(LazyHttpClient& client, const HttpRequest& request) {
  auto shared = client.get();
  if (!shared) return Error{shared.error()};
  HttpOutcome outcome = (*shared)->perform(request);
  if (!outcome.response) {
    switch (outcome.failure.kind) {
      case HttpFailure::Kind::Send:
        return Error{kRequestFailedPrefix + outcome.failure.text};
      case HttpFailure::Kind::Read:
        return Error{outcome.failure.text};
      case HttpFailure::Kind::TooLarge:
        return Error{kResponseTooLarge};
    }
  }
  // perform() has limited the raw bytes already, but replacing invalid sequences can lengthen the
  // text, so this step can still fail as too large.
  auto text = response_text(outcome.response->body);
  if (!text) return Error{text.error()};
  return SiteHttpResponse{outcome.response->status, std::move(*text)};
}

}  // namespace

Json response_json(const SiteHttpResponse& response) {
  Json json = Json::object();
  json["status"] = response.status;
  json["body"] = response.body;
  return json;
}

Result<SiteHttpResponse> SiteClient::request(SiteRequest request) {
  auto checked = check_site_request(std::move(request));
  if (!checked) return Error{checked.error()};
  HttpRequest http;
  // From here on the values come from `checked`, since the argument was moved away and only the
  // checked copy has the upper-case method.
  http.method = checked->method;
  http.url = config_.base_url + checked->path;
  add_authorization(http, checked->authorization);
  if (checked->body) {
    http.headers.emplace_back("Content-Type", "application/json");
    http.body = std::move(checked->body);
  }
  // The request limit is set to the text limit, so a longer body is stopped during the transfer.
  http.max_body = kMaxResponseText;
  return send(json_client_, http);
}

Result<SiteHttpResponse> SiteClient::upload(const SiteUpload& upload) {
  if (Status checked = check_site_upload(upload); !checked) return Error{checked.error()};
  HttpRequest http;
  http.method = "POST";
  http.url = config_.base_url + upload.path;
  add_authorization(http, upload.authorization);
  for (const MultipartField& field : upload.fields)
    http.form.push_back({field.name, field.value, std::nullopt, ""});
  for (const MultipartFile& file : upload.files) {
    // The data is copied byte for byte, and the name is reduced to its last component, so no
    // folder of the user's machine is sent.
    http.form.push_back({file.field, std::string(file.data.begin(), file.data.end()),
                         upload_file_name(file.filename), file.mime});
  }
  http.max_body = kMaxResponseText;
  return send(upload_client_, http);
}

Result<HttpOutcome> SiteClient::get_bytes(const std::string& path, const std::string& authorization,
                                          std::size_t max_body) {
  if (Status checked = check_site_path(path); !checked) return Error{checked.error()};
  if (Status checked = check_authorization(authorization); !checked) return Error{checked.error()};
  HttpRequest http;
  http.method = "GET";
  http.url = config_.base_url + path;
  add_authorization(http, authorization);
  http.max_body = max_body;
  auto shared = json_client_.get();
  // A client that cannot be created is reported as a Send failure inside the outcome. An Error
  // from this method therefore means only that the path or the authorization was refused.
  if (!shared) return HttpOutcome{std::nullopt, {HttpFailure::Kind::Send, shared.error()}};
  return (*shared)->perform(http);
}

}  // namespace korrin::site
