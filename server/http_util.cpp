#include "http_util.h"

#include "common/utf8.h"

namespace korrin::server {
namespace {

// Unicode code points of valid UTF-8 text; nothing when the text is not valid UTF-8.
std::optional<std::size_t> code_points(std::string_view text) {
  const std::u32string decoded = decode_utf8_lossy(text);
  if (encode_utf8(decoded) != text) return std::nullopt;
  return decoded.size();
}

}  // namespace

void send_json(httplib::Response& res, int status, const Json& body) {
  send_json_text(res, status, body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void send_json_text(httplib::Response& res, int status, std::string text) {
  res.status = status;
  res.set_content(std::move(text), "application/json; charset=utf-8");
}

// The answer is moved into the envelope: a song page is a tree of a few hundred values, and
// copying it was a good part of what the answer cost.
void send_data(httplib::Response& res, Json data) {
  Json body = Json::object();
  body["success"] = true;
  body["data"] = std::move(data);
  send_json(res, 200, body);
}

void send_failure(httplib::Response& res, int status, const std::string& message,
                  const std::string& error, const std::string& code) {
  Json body = {{"success", false}, {"message", message}};
  if (!error.empty()) body["error"] = error;
  if (!code.empty()) body["code"] = code;
  send_json(res, status, body);
}

void send_unauthorized(httplib::Response& res) {
  send_failure(res, 401, "登录已失效", "invalid_token");
}

std::optional<Json> json_object_body(const httplib::Request& req) {
  auto json = Json::parse(req.body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  return json;
}

std::int64_t int_param(const httplib::Request& req, const char* name, std::int64_t fallback,
                       std::int64_t lo, std::int64_t hi) {
  std::int64_t value = fallback;
  if (req.has_param(name)) {
    try {
      value = std::stoll(req.get_param_value(name));
    } catch (const std::exception&) {
      value = fallback;
    }
  }
  return std::clamp(value, lo, hi);
}

std::string string_member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string trim(std::string_view text) {
  return encode_utf8(trim_unicode_space(decode_utf8_lossy(text)));
}

std::optional<std::string> bounded_text(std::string_view text, std::size_t max) {
  std::string trimmed = trim(text);
  const auto length = code_points(trimmed);
  if (!length || *length > max) return std::nullopt;
  return trimmed;
}

}  // namespace korrin::server
