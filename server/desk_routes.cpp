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

// Per client within an hour: a few reports (the page trims one to 4 MiB); everyone together: a
// bounded store. Reports are kept 30 days (see housekeeping).
constexpr Quota kReportQuota{.window_ms = 3'600'000,
                             .per_client = 8,
                             .per_client_bytes = 24LL * 1024 * 1024,
                             .total = 10'000,
                             .total_bytes = 256LL * 1024 * 1024};

// The numbers of a dotted version, each piece's leading digits ("0.3.5-beta1": 0, 3, 5, 1), 0 for
// a piece without any; nothing when a piece has more digits than a version number ever needs.
std::optional<std::vector<long>> version_numbers(const std::string& version) {
  // Nine digits reach 999,999,999 at most, which fits even a 32-bit long, so the sum below cannot
  // overflow. Leading zeros count as digits too.
  constexpr int kMaxDigits = 9;
  std::vector<long> out;
  std::size_t i = 0;
  // `<=` gives an empty last piece its turn: "1." becomes 1, 0 and an empty version becomes a
  // single 0, so the result is never an empty list.
  while (i <= version.size()) {
    const auto end = version.find_first_of(".+-", i);
    const std::string piece =
        version.substr(i, end == std::string::npos ? std::string::npos : end - i);
    long n = 0;
    int digits = 0;
    for (char c : piece) {
      // Only digits at the front of a piece count: "5rc2" gives 5, while "v1" gives 0.
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      if (++digits > kMaxDigits) return std::nullopt;
      n = n * 10 + (c - '0');
    }
    out.push_back(n);
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return out;
}

// Compares versions piece by piece, missing pieces as 0.
int compare_versions(const std::vector<long>& x, const std::vector<long>& y) {
  // Pieces compare as numbers, not as text, so 1.10 ranks above 1.9; 1.2 and 1.2.0 are equal.
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// Builds three entries of one shape from `user` and the storage; `status` and `ok` are fixed,
// since no request is made for them. Five queries a day are free, by the day of the server's
// clock: 3 used leave 2, and 7 used leave 0 rather than -2.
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

// The handlers keep a reference to `s`, which must therefore outlive the server. Those for a
// signed-in client start with `desk_caller` and, when it yields nobody, return at once with `res`
// as that call left it.
void add_desk_routes(httplib::Server& server, Services& s) {
  server.Get("/api/oauth/me", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    send_json(res, 200, {{"success", true}, {"user", user_json(caller->user, s)}});
  });
  server.Post("/api/oauth/logout", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    // Revokes just the token this request came with; the account's other desk tokens are not named
    // here.
    s.storage.revoke_token(caller->record.jti);
    // Has to come after `desk_caller`, which is handed `res`: a client that logs out must not be
    // given a desk token in the same answer.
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
    // Signing in is optional, but a header that is present has to hold: a report with a refused
    // token is turned away, not kept as anonymous.
    if (!req.get_header_value("Authorization").empty()) {
      const auto caller = desk_caller(s, req, res);
      if (!caller) return;
      user_id = caller->user.id;
    }
    const auto body = json_object_body(req);
    // A body that is no JSON object leaves both pointers null, so the one check below covers it
    // along with missing and wrongly typed fields.
    const Json* version = body ? member(*body, "appVersion") : nullptr;
    const Json* logs = body ? member(*body, "logs") : nullptr;
    if (!version || !version->is_string() || !logs || !logs->is_array())
      return send_failure(res, 400, "上报内容无效");
    // A signed-in client is counted by its account, an anonymous one by its address.
    const std::string client =
        user_id ? "user:" + std::to_string(*user_id) : "address:" + req.remote_addr;
    // The size is that of the whole body as received, while the count is the number of entries in
    // `logs`. The raw text is kept, not a re-serialised copy.
    const Report report{user_id,
                        version->get<std::string>(),
                        static_cast<std::int64_t>(logs->size()),
                        static_cast<std::int64_t>(req.body.size()),
                        s.clock.now_ms(),
                        req.body};
    // The limits are judged by the same call that adds the report. A client over its own share
    // gets 429 and can wait; a store that is full for everyone gives 503.
    switch (s.storage.add_report(report, client, kReportQuota)) {
      case QuotaOutcome::ClientLimit:
        return send_failure(res, 429, "上报过于频繁，请稍后再试");
      case QuotaOutcome::Full:
        return send_failure(res, 503, "上报暂时无法接收，请稍后再试");
      case QuotaOutcome::Kept:
        break;
    }
    send_json(res, 200, {{"success", true}, {"message", "上报成功"}});
  });

  server.Get("/api/client/version/check", [&s](const Request& req, Response& res) {
    // A missing parameter reads as an empty string and so as version 0, which is not an error;
    // only a piece with too many digits is refused.
    const auto version = version_numbers(req.get_param_value("version"));
    if (!version) return send_failure(res, 400, "版本号无效");
    const auto doc = Json::parse(s.storage.document("latest").value_or("{}"));
    // With no stored document the minimum is "0", which any readable version meets. A stored
    // minimum that cannot be read shuts nobody out.
    const auto minimum = version_numbers(doc.value("minVersion", "0"));
    const bool allowed = !minimum || compare_versions(*version, *minimum) >= 0;
    send_data(res, {{"allowed", allowed}, {"latest", latest_release(s)}});
  });
  server.Get("/api/client/version/latest", [&s](const Request&, Response& res) {
    const Json latest = latest_release(s);
    // Without a release this route answers 404, whereas the check above still answers and passes
    // the null on as `latest`.
    if (latest.is_null()) return send_failure(res, 404, "暂无版本信息");
    send_data(res, latest);
  });
}

}  // namespace korrin::server
