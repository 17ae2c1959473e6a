// Record queries, points and operator pictures of the main site.
#include "auth.h"
#include "crypto.h"
#include "http_util.h"
#include "records.h"
#include "routes.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// Used both for starting a query and for the remainder shown to the user, so the two agree on the
// limit.
constexpr int kFreePerDay = 5;

// Counts against the clock's current day and never goes below zero: 2 used leave 3, and 6 used
// leave 0.
int free_remaining(Services& s, const User& user) {
  return std::max(0, kFreePerDay - s.storage.free_queries_used(user.id, s.clock.day()));
}

// Everything in the request is checked before the query is stored, so a refused request uses up
// neither a free query nor points.
void start_query(Services& s, const Request& req, Response& res) {
  const auto caller = site_caller(s, req, res);
  if (!caller) return;
  if (!caller->user.record_scope) {
    return send_failure(res, 403, "当前登录没有战绩查询权限", "insufficient_scope",
                        "insufficient_scope");
  }
  const auto body = json_object_body(req);
  if (!body) return send_failure(res, 400, "请求格式不正确");
  const auto name = bounded_text(string_member(*body, "username"), 32);
  if (!name) return send_failure(res, 400, "玩家名不能超过 32 个字");
  if (name->empty()) return send_failure(res, 400, "请输入玩家名");
  const auto mode = int_member(*body, "mode", 1, 3);
  if (!mode) return send_failure(res, 400, "游戏模式无效");
  RecordQuery q;
  q.business_id = random_digits(32);
  q.user_id = caller->user.id;
  q.username = *name;
  q.mode = *mode;
  // The outcome is settled here and stored with the query; query_status reveals it only after the
  // waiting polls.
  q.outcome = s.storage.record_outcome(*name);
  q.day = s.clock.day();
  const auto started = s.storage.start_record_query(q, kFreePerDay);
  if (started.outcome == QueryStart::InProgress) {
    return send_failure(res, 409, "查询正在处理，请稍候", "查询正在处理，请稍候", "IN_PROGRESS");
  }
  if (started.outcome == QueryStart::NoPoints) {
    return send_failure(res, 402, "积分不足", "insufficient_points", "INSUFFICIENT_POINTS");
  }
  // Read again after the start, because the query may have been paid with points and the caller's
  // copy holds the earlier balance.
  const auto user = s.storage.user_by_id(caller->user.id);
  send_data(res, {{"business_id", q.business_id},
                  {"username", *name},
                  {"status", "pending"},
                  {"mode", q.mode},
                  {"balance", user->balance},
                  {"free", started.free},
                  {"free_remaining", free_remaining(s, *user)}});
}

// A query waits in the queue for one poll, is processed during the next and then ends.
void query_status(Services& s, const Request& req, Response& res) {
  const auto caller = site_caller(s, req, res);
  if (!caller) return;
  const auto current = s.storage.record_query(req.matches[1]);
  // Another user's query gets the same 404 as an unknown id, so the answer does not tell that it
  // exists.
  if (!current || current->user_id != caller->user.id) return send_failure(res, 404, "查询不存在");
  // With 0 polls stored the status is pending, with 1 it is processing, and from 2 on it is the
  // stored outcome. A status that has already ended is kept however often it is polled.
  const auto polls = current->polls + 1;
  const std::string status = current->status != "pending" && current->status != "processing"
                                 ? current->status
                             : polls <= 1 ? "pending"
                             : polls == 2 ? "processing"
                                          : current->outcome;
  // True again on each later poll of such a query, so paying back only once is left to
  // advance_record_query, whose refunded_now goes to the client.
  const bool refund = status == "pass" || status == "timeout";
  const auto q = s.storage.advance_record_query(current->business_id, status, refund);
  // Read after the advance, so that the balance includes a refund made by this very poll.
  const auto user = s.storage.user_by_id(caller->user.id);
  Json data = {{"status", q.status},
               {"mode", q.mode},
               {"balance", user->balance},
               {"refunded_now", q.refunded_now},
               {"free_remaining", free_remaining(s, *user)}};
  if (q.status == "pending") data["queue_pos"] = 1;
  send_data(res, std::move(data));
}

}  // namespace

// The handlers keep a reference to the services, which must outlive the server. In the routes with
// an id, matches[1] is the path segment caught by the parentheses.
void add_record_routes(httplib::Server& server, Services& s) {
  server.Post("/api/achievement/query",
              [&s](const Request& req, Response& res) { start_query(s, req, res); });
  server.Get("/api/achievement/status/([^/]+)",
             [&s](const Request& req, Response& res) { query_status(s, req, res); });
  server.Get("/api/achievement/data/([^/]+)", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const auto q = s.storage.record_query(req.matches[1]);
    // A query that is unfinished or ended in another status answers like a missing one, so clients
    // have to poll the status route until it says completed.
    if (!q || q->user_id != caller->user.id || q->status != "completed") {
      return send_failure(res, 404, "战绩不存在");
    }
    send_data(res,
              {{"mode", q->mode},
               {"game_data", game_record(q->username, q->mode, s.bases[kPic], s.clock.now_ms())}});
  });
  // Nothing here changes the balance, so the user loaded with the login serves without a second
  // read.
  server.Get("/api/points/balance", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    send_data(res, {{"balance", caller->user.balance},
                    {"free_remaining", free_remaining(s, caller->user)}});
  });
  // Needs no login, unlike the other routes here: the map of names to picture addresses is the
  // same for everyone.
  server.Get("/api/wiki/hero-avatars", [&s](const Request&, Response& res) {
    Json map = Json::object();
    for (const auto& [name, path] : operators()) map[name] = s.pic_url(path);
    send_data(res, std::move(map));
  });
}

}  // namespace korrin::server
