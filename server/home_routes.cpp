// The home cards, the rank icons and the few HTML pages of the main site.
#include <chrono>

#include "http_util.h"
#include "routes.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// The stored card rows with their picture paths turned into addresses on the picture host.
Json with_picture_urls(Json rows, Services& s) {
  // The rows are this function's own copy and are changed in place. A key that is absent stays
  // absent, but one that is present must hold a string, since get() throws on any other type, null
  // included.
  for (auto& row : rows) {
    for (const char* key : {"pic", "prePic", "imageUrl"}) {
      if (row.contains(key)) row[key] = s.pic_url(row[key].get<std::string>());
    }
  }
  return rows;
}

// "12月14日 - 12月20日": Monday to Sunday of the current week.
std::string week_range(std::int64_t now_ms) {
  using namespace std::chrono;
  // The eight hours are added before cutting to whole days, so the day changes at midnight UTC+8.
  // 20:00 UTC on a Sunday already counts as Monday.
  const sys_days today =
      floor<days>(sys_time<milliseconds>(milliseconds(now_ms + 8 * 3600 * 1000)));
  // Weekday subtraction wraps around and yields 0 to 6 days, so a Sunday belongs to the week that
  // is ending. Sunday 20 December 2026 goes back 6 days to the 14th.
  const sys_days monday = today - (weekday(today) - Monday);
  const auto label = [](sys_days d) {
    const year_month_day ymd{d};
    return std::to_string(static_cast<unsigned>(ymd.month())) + "月" +
           std::to_string(static_cast<unsigned>(ymd.day())) + "日";
  };
  return label(monday) + " - " + label(monday + days(6));
}

// Escapes both title and text, so callers pass plain text; markup in them would show up literally.
void html_page(Response& res, const std::string& title, const std::string& text) {
  res.set_content("<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" +
                      html_escape(title) + "</title></head><body><h1>" + html_escape(title) +
                      "</h1><p>" + html_escape(text) + "</p></body></html>",
                  "text/html; charset=utf-8");
}

}  // namespace

void add_home_routes(httplib::Server& server, Services& s) {
  server.Get("/api/home/weekly-fair", [&s](const Request&, Response& res) {
    // A document that was never stored gives an empty list, not an error.
    const auto rows = Json::parse(s.storage.document("weekly_fair").value_or("[]"));
    send_data(res,
              {{"items", with_picture_urls(rows, s)}, {"timeRange", week_range(s.clock.now_ms())}});
  });
  server.Get("/api/home/profit-recommend", [&s](const Request&, Response& res) {
    // Each list falls back to empty separately, so a document holding just one of them still
    // answers.
    auto doc = Json::parse(s.storage.document("profit_recommend").value_or("{}"));
    send_data(res, {{"byProfit", with_picture_urls(doc.value("byProfit", Json::array()), s)},
                    {"byProfitPerHour",
                     with_picture_urls(doc.value("byProfitPerHour", Json::array()), s)}});
  });
  // The name can hold no slash and no second dot. The asset is looked up by the whole path,
  // "/RankIcon/" included.
  server.Get("/RankIcon/([A-Za-z0-9_]+\\.webp)", [&s](const Request& req, Response& res) {
    const auto icon = s.storage.asset("site", req.path);
    if (!icon) return send_failure(res, 404, "图片不存在");
    // Set once the icon is found, so a 404 does not carry it. A replaced icon may show its old
    // picture for up to a day.
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(std::string(icon->data.begin(), icon->data.end()), icon->content_type);
  });
  server.Get("/auth/settings/profile", [](const Request&, Response& res) {
    html_page(res, "个人资料", "在这里查看账号资料，每日签到可领取积分。");
  });
  server.Get("/chi/jishi", [](const Request&, Response& res) {
    html_page(res, "本周一个亿", "本周集市的兑换详情。");
  });
  server.Get("/chi/profitRank", [](const Request&, Response& res) {
    html_page(res, "制造台利润排名", "各制造台物品的利润排名。");
  });
}

}  // namespace korrin::server
