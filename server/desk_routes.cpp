// The desk service beyond login: the account, the site token, reports and versions.
#include "auth.h"
#include "http_util.h"
#include "release.h"
#include "routes.h"
#include "wire.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// Compares dotted versions by their leading digits piece by piece, missing pieces as 0.
int compare_versions(const std::string& a, const std::string& b) {
  const auto pieces = [](const std::string& v) {
    std::vector<long> out;
    std::size_t i = 0;
    while (i <= v.size()) {
      const auto end = v.find_first_of(".+-", i);
      const std::string piece = v.substr(i, end == std::string::npos ? std::string::npos : end - i);
      long n = 0;
      for (char c : piece) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = n * 10 + (c - '0');
      }
      out.push_back(n);
      if (end == std::string::npos) break;
      i = end + 1;
    }
    return out;
  };
  const auto x = pieces(a), y = pieces(b);
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

Json account_results(Services& s, const User& user) {
  const auto used = s.storage.free_queries_used(user.id, s.clock.day());
  return Json::array(
      {{{"name", "points/balance"},
        {"status", 200},
        {"ok", true},
        {"data", {{"balance", user.balance}, {"free_remaining", std::max(0, 5 - used)}}}},
       {{"name", "harmonica/autoplay-consent"},
        {"status", 200},
        {"ok", true},
        {"data", {{"accepted", user.autoplay_accepted}}}},
       {{"name", "harmonica/wishes/unread"},
        {"status", 200},
        {"ok", true},
        {"data", {{"count", s.storage.unread_wishes(user.id)}}}}});
}

}  // namespace

void add_desk_routes(httplib::Server& server, Services& s) {
  server.Get("/api/oauth/me", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    send_json(res, 200, {{"success", true}, {"user", user_json(caller->user, s)}});
  });
  server.Post("/api/oauth/logout", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    s.storage.revoke_token(caller->record.jti);
    res.headers.erase("X-Desk-Token");
    send_json(res, 200, {{"success", true}});
  });
  server.Get("/api/account/probe", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    send_json(res, 200,
              {{"success", true},
               {"localUser", user_json(caller->user, s)},
               {"results", account_results(s, caller->user)}});
  });
  server.Get("/api/oauth/upstream-token", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    const auto token = s.tokens.issue_site(caller->user, caller->record.jti);
    send_json(res, 200,
              {{"success", true}, {"accessToken", token.token}, {"expiresAt", token.expires_ms}});
  });

  server.Post("/api/client/reports", [&s](const Request& req, Response& res) {
    std::optional<std::int64_t> user_id;
    if (!req.get_header_value("Authorization").empty()) {
      const auto caller = desk_caller(s, req, res);
      if (!caller) return;
      user_id = caller->user.id;
    }
    const auto body = json_object_body(req);
    if (!body || !body->value("appVersion", Json()).is_string() ||
        !body->value("logs", Json()).is_array()) {
      return send_failure(res, 400, "上报内容无效");
    }
    s.storage.add_report({user_id, (*body)["appVersion"].get<std::string>(),
                          static_cast<std::int64_t>((*body)["logs"].size()),
                          static_cast<std::int64_t>(req.body.size()), s.clock.now_ms(), req.body});
    send_json(res, 200, {{"success", true}, {"message", "上报成功"}});
  });

  server.Get("/api/client/version/check", [&s](const Request& req, Response& res) {
    const auto doc = Json::parse(s.storage.document("latest").value_or("{}"));
    const bool allowed =
        compare_versions(req.get_param_value("version"), doc.value("minVersion", "0")) >= 0;
    send_data(res, {{"allowed", allowed}, {"latest", latest_release(s)}});
  });
  server.Get("/api/client/version/latest", [&s](const Request&, Response& res) {
    const Json latest = latest_release(s);
    if (latest.is_null()) return send_failure(res, 404, "暂无版本信息");
    send_data(res, latest);
  });
}

}  // namespace korrin::server
