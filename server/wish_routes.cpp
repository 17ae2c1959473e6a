// The wish list of the desk service.
#include "auth.h"
#include "http_util.h"
#include "routes.h"
#include "wire.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// Serves the open, completed and own lists, which differ only in `which`. When there is no caller
// the handler just returns, leaving the answer in res to desk_caller; the other handlers here do
// the same.
void list(Services& s, const Request& req, Response& res, WishList which) {
  const auto caller = desk_caller(s, req, res);
  if (!caller) return;
  const auto page = int_param(req, "page", 1, 1, 1'000'000);
  // The lower bound of 1 also keeps the division for totalPages valid.
  const auto limit = int_param(req, "limit", 20, 1, 50);
  const auto [wishes, total] =
      s.storage.wishes(which, caller->user.id, trim(req.get_param_value("q")), page, limit);
  Json items = Json::array();
  for (const auto& w : wishes) items.push_back(wish_json(w, caller->user.id));
  // totalPages rounds up: 41 wishes at 20 a page give (41 + 19) / 20 = 3, and an empty list gives
  // 0.
  send_data(res, {{"items", items},
                  {"page", page},
                  {"limit", limit},
                  {"total", total},
                  {"totalPages", (total + limit - 1) / limit}});
}

void submit(Services& s, const Request& req, Response& res) {
  const auto caller = desk_caller(s, req, res);
  if (!caller) return;
  const auto body = json_object_body(req);
  if (!body) return send_failure(res, 400, "请求格式不正确");
  // Each bounded text is empty-handed when its input is too long, which is different from an empty
  // string. An empty author or remark is accepted; an empty title is not.
  const auto title = bounded_text(string_member(*body, "title"), 40);
  const auto author = bounded_text(string_member(*body, "author"), 32);
  const auto remark = bounded_text(string_member(*body, "remark"), 200);
  // One test covers two cases and the message tells them apart: a title that is present but empty,
  // or one over the limit.
  if (!title || title->empty())
    return send_failure(res, 400, title ? "请填写曲名" : "曲名不能超过 40 个字");
  if (!author) return send_failure(res, 400, "作者不能超过 32 个字");
  if (!remark) return send_failure(res, 400, "备注不能超过 200 个字");
  NewWish w;
  w.title = *title;
  w.author = *author;
  w.remark = *remark;
  w.creator_id = caller->user.id;
  const auto id = s.storage.add_wish(w);
  // Reads the wish back so that the answer carries the stored status and counts, in the same shape
  // as a list item.
  send_data(res, wish_json(*s.storage.wish(id, caller->user.id), caller->user.id));
}

}  // namespace

// The handlers keep a reference to the services, which must therefore outlive the server's use of
// these routes.
void add_wish_routes(httplib::Server& server, Services& s) {
  server.Get("/api/harmonica/wishes",
             [&s](const Request& req, Response& res) { list(s, req, res, WishList::Open); });
  server.Get("/api/harmonica/wishes/completed",
             [&s](const Request& req, Response& res) { list(s, req, res, WishList::Completed); });
  server.Get("/api/harmonica/wishes/mine",
             [&s](const Request& req, Response& res) { list(s, req, res, WishList::Mine); });
  server.Get("/api/harmonica/wishes/unread", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    send_data(res, {{"count", s.storage.unread_wishes(caller->user.id)}});
  });
  // Acts on the caller's wishes as a whole and takes no ids or body.
  server.Post("/api/harmonica/wishes/notices/read", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    s.storage.mark_wishes_read(caller->user.id);
    send_json(res, 200, {{"success", true}});
  });
  server.Post("/api/harmonica/wishes",
              [&s](const Request& req, Response& res) { submit(s, req, res); });
  // At most 18 digits match, so the largest id is 999999999999999999, which fits in 64 bits, and
  // stoll below cannot overflow. A longer number does not reach this handler.
  server.Post(R"(/api/harmonica/wishes/(\d{1,18})/plus)", [&s](const Request& req, Response& res) {
    const auto caller = desk_caller(s, req, res);
    if (!caller) return;
    const auto id = std::stoll(req.matches[1]);
    // Every outcome sends its own answer: 404 for an unknown wish, 409 when the wish exists but
    // this user cannot add to it. Success reads the wish again, so the page gets the count after
    // the vote.
    switch (s.storage.plus_wish(id, caller->user.id)) {
      case PlusOutcome::NotFound:
        return send_failure(res, 404, "心愿不存在");
      case PlusOutcome::NotOpen:
        return send_failure(res, 409, "这个心愿还不能 +1");
      case PlusOutcome::Own:
        return send_failure(res, 409, "不能给自己的心愿 +1");
      case PlusOutcome::Already:
        return send_failure(res, 409, "已经 +1 过了");
      case PlusOutcome::Added:
        return send_data(res, wish_json(*s.storage.wish(id, caller->user.id), caller->user.id));
    }
  });
}

}  // namespace korrin::server
