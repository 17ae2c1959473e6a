#include "http_util.h"

#include "common/utf8.h"

namespace korrin::server {
namespace {

// Whether the arrays and objects of a JSON text nest at most `max` deep; read before parsing, so
// no deep value is ever built.
bool nests_within(std::string_view text, int max) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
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
  if (!nests_within(req.body, kMaxJsonDepth)) return std::nullopt;
  auto json = Json::parse(req.body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  return json;
}

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> int_member(const Json& object, const char* key, std::int64_t lo,
                                       std::int64_t hi) {
  const Json* value = member(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  // A number past the signed range would wrap around when read as one.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  const auto number = value->get<std::int64_t>();
  if (number < lo || number > hi) return std::nullopt;
  return number;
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
  const Json* value = member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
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

bool valid_utf8(std::string_view text) { return encode_utf8(decode_utf8_lossy(text)) == text; }

std::optional<std::string> bounded_text(std::string_view text, std::size_t max) {
  // Checked before trimming, which would repair the text.
  if (!valid_utf8(text)) return std::nullopt;
  std::string trimmed = trim(text);
  if (decode_utf8_lossy(trimmed).size() > max) return std::nullopt;
  return trimmed;
}

}  // namespace korrin::server
