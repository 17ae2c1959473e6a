// An online song's MIDI through the site client: the request, and each failure's text.
#include "site_http/online_scores.h"

#include <gtest/gtest.h>

#include "test_server.h"

namespace korrin::site {
namespace {

using testing::ReceivedRequest;
using testing::TestServer;

TEST(OnlineScores, FetchesTheSongsMidiWithTheAuthorization) {
  TestServer server([](const ReceivedRequest&, httplib::Response& res) {
    // The explicit length 8 keeps the zero bytes; without it the string would end after "MThd".
    res.set_content(std::string("MThd\0\0\0\6", 8), "audio/midi");
  });
  SiteClient client({server.base_url(), std::chrono::seconds(5), std::chrono::seconds(5), ""});
  auto bytes = fetch_online_score(client, "0123abcd", "Bearer t0k");
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->size(), 8u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/harmonica/0123abcd/midi");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer t0k");
}

TEST(OnlineScores, EachFailureHasItsText) {
  TestServer server([](const ReceivedRequest& req, httplib::Response& res) {
    // Cuts the id out of the target: "/api/harmonica/" is 15 characters and "/midi" is 5. For
    // "/api/harmonica/broken/midi", 26 characters long, that leaves substr(15, 6), which is
    // "broken".
    const std::string id = req.target.substr(15, req.target.size() - 15 - 5);
    if (id == "notmidi") res.set_content("<html>", "text/html");
    if (id == "missing") res.status = 404;
    // Same status as "missing", but with a message in the body: that message is the expected
    // error, while a bare 404 gets the client's own text.
    if (id == "deleted") {
      res.status = 404;
      res.set_content(R"({"success":false,"message":"曲谱已下架"})", "application/json");
    }
    if (id == "expired") {
      res.status = 401;
      res.set_content(R"({"success":false,"error":"invalid_token","message":"登录已失效"})",
                      "application/json");
    }
    if (id == "broken") res.status = 500;
    // Begins like a MIDI file but is 4 bytes over kMaxResponseText, so the size has to be what
    // fails it.
    if (id == "huge") res.set_content("MThd" + std::string(kMaxResponseText, 0), "audio/midi");
  });
  SiteClient client({server.base_url(), std::chrono::seconds(5), std::chrono::seconds(5), ""});
  const struct {
    std::string id;
    std::string error;
  } cases[] = {
      {"notmidi", "不是有效的 MIDI 文件"},
      {"missing", "曲谱不存在"},
      {"deleted", "曲谱已下架"},
      {"expired", "登录已失效"},
      {"broken", "下载曲谱失败: HTTP 500"},
      {"huge", "响应过大"},
  };
  for (const auto& c : cases) {
    auto bytes = fetch_online_score(client, c.id, "");
    ASSERT_FALSE(bytes) << c.id;
    EXPECT_EQ(bytes.error(), c.error) << c.id;
  }
  // One request for each case: a failure is not tried again.
  EXPECT_EQ(server.request_count(), static_cast<int>(std::size(cases)));

  // An id that would leave the song's path never reaches the site.
  for (const char* id : {"../x", "a/b", "a.b/../c"}) {
    auto refused = fetch_online_score(client, id, "");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "路径不被允许") << id;
  }
  // The count has not moved since the cases above, which proves the refusals happened before
  // sending.
  EXPECT_EQ(server.request_count(), static_cast<int>(std::size(cases)));
}

TEST(OnlineScores, NoAnswerIsADownloadFailureWithItsCause) {
  std::string base;
  {
    // Lives just long enough to hand out an address; once the block ends nothing answers there.
    TestServer gone;
    base = gone.base_url();
  }
  SiteClient client({base, std::chrono::seconds(2), std::chrono::seconds(2), ""});
  auto bytes = fetch_online_score(client, "abc", "");
  ASSERT_FALSE(bytes);
  EXPECT_TRUE(bytes.error().starts_with("下载曲谱失败: ")) << bytes.error();
  // Longer than the bare prefix, so some cause has to follow it.
  EXPECT_GT(bytes.error().size(), std::string("下载曲谱失败: ").size());
}

}  // namespace
}  // namespace korrin::site
