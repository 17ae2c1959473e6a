#pragma once
// Answers in the services' envelope, and the small readers every route needs.
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korrin::server {

using Json = nlohmann::json;

void send_json(httplib::Response& res, int status, const Json& body);
// A JSON text already serialised (a kept answer).
void send_json_text(httplib::Response& res, int status, std::string text);
// {"success":true,"data":data}
void send_data(httplib::Response& res, Json data);
// {"success":false,"message":...} plus "error" and "code" when given.
void send_failure(httplib::Response& res, int status, const std::string& message,
                  const std::string& error = "", const std::string& code = "");
// The one answer to a missing, expired or revoked token.
void send_unauthorized(httplib::Response& res);

// The deepest nesting of arrays and objects a request body may have: a deeper value could exhaust
// a thread's stack wherever it is copied or compared.
inline constexpr int kMaxJsonDepth = 64;

// The body as a JSON object, or nothing when it is not one or nests deeper than kMaxJsonDepth.
std::optional<Json> json_object_body(const httplib::Request& req);
// A member of a JSON object, read in place; null when absent.
const Json* member(const Json& object, const char* key);
// An integer member within [lo, hi]; nothing when absent, not an integer or out of range.
std::optional<std::int64_t> int_member(const Json& object, const char* key, std::int64_t lo,
                                       std::int64_t hi);
// An integer query parameter, `fallback` when absent or not a number, clamped to [lo, hi].
std::int64_t int_param(const httplib::Request& req, const char* name, std::int64_t fallback,
                       std::int64_t lo, std::int64_t hi);
// A string member of a JSON object, "" when absent or not a string.
std::string string_member(const Json& object, const char* key);

std::string html_escape(std::string_view text);
bool valid_utf8(std::string_view text);
std::string trim(std::string_view text);
// `text` trimmed, when it is valid UTF-8 of at most `max` code points after trimming.
std::optional<std::string> bounded_text(std::string_view text, std::size_t max);

}  // namespace korrin::server
