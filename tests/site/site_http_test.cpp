// site_http against a server of the test's own: what is refused before any traffic, what is
// sent, and how answers come back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "site_http/site_client.h"
#include "test_server.h"

namespace korrin::site {
namespace {

using namespace std::chrono_literals;
using testing::ReceivedRequest;
using testing::TestServer;

// Uses one value for both of the client's time limits. The long default keeps a slow machine from
// failing tests that are not about time.
SiteClient client_for(const TestServer& server, std::chrono::milliseconds timeout = 20s) {
  return SiteClient({server.base_url(), timeout, timeout, ""});
}

// No authorization and no body at all; std::nullopt differs from an empty body, as the header test
// below shows.
SiteRequest get(std::string path) { return {"GET", std::move(path), "", std::nullopt}; }

TEST(SiteHttp, RefusalsComeBeforeAnyTraffic) {
  TestServer server;
  SiteClient client = client_for(server);
  // One byte over the limit; the next test sends a body of exactly kMaxRequestBody, which must
  // pass.
  const std::string too_large(kMaxRequestBody + 1, 'x');
  // Cases with two faults fix the order of the checks: path, method, body size, then authorization
  // header. HEAD on "/api" reports the path, HEAD with too large a body reports the method, and a
  // broken header with too large a body reports the size. Escaped dots and slashes count as the
  // real ones, in either letter case. The strings with a zero byte are given a length, or they
  // would end at that byte and test something else.
  const struct {
    SiteRequest request;
    std::string error;
  } cases[] = {
      {get("/api"), "路径不被允许"},
      {get("/apix/y"), "路径不被允许"},
      {get("/api/../x"), "路径不被允许"},
      {get("/api/a@b"), "路径不被允许"},
      {get("/api/a://b"), "路径不被允许"},
      {get("/api/a\\b"), "路径不被允许"},
      {get("/api/a\nb"), "路径不被允许"},
      {get("/api/a\rb"), "路径不被允许"},
      {get("/api/a b"), "路径不被允许"},
      {get("/api/a\tb"), "路径不被允许"},
      {get(std::string("/api/a\0b", 8)), "路径不被允许"},
      {get("/api/a\x7f"), "路径不被允许"},
      {get("/api/%2E%2e/x"), "路径不被允许"},
      {get("/api/a%2Fb?c=1"), "路径不被允许"},
      {get("/api/a%2fb"), "路径不被允许"},
      {{"HEAD", "/api/x", "", std::nullopt}, "方法不被允许"},
      {{"OPTIONS", "/api/x", "", std::nullopt}, "方法不被允许"},
      {{"", "/api/x", "", std::nullopt}, "方法不被允许"},
      {{"HEAD", "/api", "", std::nullopt}, "路径不被允许"},  // the path is checked first
      {{"POST", "/api/x", "", too_large}, "请求体过大"},
      {{"HEAD", "/api/x", "", too_large}, "方法不被允许"},
      {{"GET", "/api/x", "Bearer a\r\nX-Other: 1", std::nullopt}, "请求失败: 请求头无效"},
      {{"GET", "/api/x", std::string("Bearer a\0b", 10), std::nullopt}, "请求失败: 请求头无效"},
      {{"GET", "/api/x", "Bearer a\nb", std::nullopt}, "请求失败: 请求头无效"},
      {{"POST", "/api/x", "Bearer a\nb", too_large}, "请求体过大"},
  };
  for (const auto& c : cases) {
    auto response = client.request(c.request);
    ASSERT_FALSE(response) << c.request.method << " " << c.request.path;
    EXPECT_EQ(response.error(), c.error) << c.request.method << " " << c.request.path;
  }
  // Counted after the whole table, so a single case that got through to the server would show.
  EXPECT_EQ(server.request_count(), 0);
}

TEST(SiteHttp, SendsTheMethodPathAndOnlyTheHeadersAsked) {
  TestServer server(
      [](const auto&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  SiteClient client = client_for(server);
  const std::string exactly_max(kMaxRequestBody, 'b');
  // The lower-case method must arrive as GET, while the query must arrive exactly as written, with
  // "%25" neither decoded nor escaped again.
  ASSERT_TRUE(client.request({"get", "/api/x?q=%25&a=b=c", "", std::nullopt}));
  ASSERT_TRUE(client.request({"post", "/api/y", "Bearer t0k", "{\"a\":1}"}));
  ASSERT_TRUE(client.request({"DELETE", "/api/z", "Bearer t0k", std::nullopt}));
  // An empty body is still a body and gets a Content-Type; the POST with std::nullopt below has
  // none and gets no such header.
  ASSERT_TRUE(client.request({"PUT", "/api/e", "", ""}));
  ASSERT_TRUE(client.request({"PATCH", "/api/big", "", exactly_max}));
  ASSERT_TRUE(client.request({"POST", "/api/none", "", std::nullopt}));

  const auto requests = server.requests();
  // Must stop the test on a different count, since the loop uses the same index for both lists.
  ASSERT_EQ(requests.size(), 6u);
  const struct {
    std::string method, target, authorization;
    bool content_type;
    std::string body;
  } want[] = {
      {"GET", "/api/x?q=%25&a=b=c", "", false, ""},
      {"POST", "/api/y", "Bearer t0k", true, "{\"a\":1}"},
      {"DELETE", "/api/z", "Bearer t0k", false, ""},
      {"PUT", "/api/e", "", true, ""},
      {"PATCH", "/api/big", "", true, exactly_max},
      {"POST", "/api/none", "", false, ""},
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& got = requests[i];
    SCOPED_TRACE(want[i].target);
    EXPECT_EQ(got.method, want[i].method);
    EXPECT_EQ(got.target, want[i].target);
    // An empty authorization means the header is left out, not sent with an empty value.
    EXPECT_EQ(got.has_header("authorization"), !want[i].authorization.empty());
    EXPECT_EQ(got.header("authorization"), want[i].authorization);
    EXPECT_EQ(got.has_header("Content-Type"), want[i].content_type);
    if (want[i].content_type) {
      EXPECT_EQ(got.header("Content-Type"), "application/json");
    }
    EXPECT_EQ(got.body, want[i].body);
    // Headers that HTTP libraries commonly add by themselves; none may reach the site unasked.
    for (const char* ours : {"Accept", "Expect", "User-Agent", "Origin", "Cookie"})
      EXPECT_FALSE(got.has_header(ours)) << ours;
  }
}

TEST(SiteHttp, AnyStatusResolvesWithItsBodyAsText) {
  TestServer server([](const ReceivedRequest& req, httplib::Response& res) {
    if (req.target == "/api/missing") {
      res.status = 404;
      res.set_content(R"({"success":false,"message":"曲谱不存在"})", "application/json");
    } else if (req.target == "/api/bad-utf8") {
      // The literal is split because \xff followed directly by b would be read as one longer hex
      // escape. The five bytes are a, 0xFF, b, 0xE4 and 0xB8.
      res.set_content(std::string("a\xff"
                                  "b\xe4\xb8",
                                  5),
                      "text/plain");
    } else if (req.target == "/api/moved") {
      res.status = 302;
      res.set_header("Location", "/api/elsewhere");
      res.set_content("moved", "text/plain");
    }
  });
  SiteClient client = client_for(server);

  auto missing = client.request(get("/api/missing"));
  // A 404 is still a successful result here; an error is kept for requests that got no usable
  // answer.
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"success":false,"message":"曲谱不存在"})");
  // Compared as text, so the order of the two keys counts too. The body stays an escaped string
  // even when it holds JSON itself.
  EXPECT_EQ(response_json(*missing).dump(),
            R"({"status":404,"body":"{\"success\":false,\"message\":\"曲谱不存在\"}"})");

  auto bad = client.request(get("/api/bad-utf8"));
  ASSERT_TRUE(bad);
  // 0xFF can never occur in UTF-8 and becomes one replacement character. 0xE4 0xB8 is the start of
  // a three-byte character that was cut off, and the two bytes together become one as well.
  EXPECT_EQ(bad->body, "a\uFFFDb\uFFFD");

  // A redirect comes back as it is: the bearer never follows it anywhere.
  auto moved = client.request({"GET", "/api/moved", "Bearer t", std::nullopt});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->body, "moved");
  // Three calls, three requests: following the redirect would have made a fourth.
  EXPECT_EQ(server.request_count(), 3);
}

TEST(SiteHttp, AnswersAreLimitedTo8MiBWhileTheyAreRead) {
  // Atomic because the server's thread adds to it while the test reads it, and declared before the
  // server so that it outlives the handler. It counts what the server handed over, which can run
  // ahead of what the client read, hence the wide margin of 64 MiB in the last check.
  std::atomic<std::size_t> served_endless = 0;
  TestServer server([&](const ReceivedRequest& req, httplib::Response& res) {
    if (req.target == "/api/max") res.set_content(std::string(kMaxResponseText, 'm'), "text/plain");
    if (req.target == "/api/over")
      res.set_content(std::string(kMaxResponseText + 1, 'o'), "text/plain");
    if (req.target == "/api/endless") {
      // Chunked, with no length announced: only reading stops it.
      res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, 'e');
        // Writing fails once the client has hung up, and returning false ends the answer.
        if (!sink.write(chunk.data(), chunk.size())) return false;
        served_endless += chunk.size();
        // Stops at 1 GiB, so a client that kept reading would fail the test instead of hanging it.
        return served_endless < 1024u * 1024 * 1024;
      });
    }
  });
  SiteClient client = client_for(server);
  auto max = client.request(get("/api/max"));
  // An answer of exactly kMaxResponseText is still accepted; one byte more is refused.
  ASSERT_TRUE(max) << max.error();
  EXPECT_EQ(max->body.size(), kMaxResponseText);
  for (const char* path : {"/api/over", "/api/endless"}) {
    auto over = client.request(get(path));
    ASSERT_FALSE(over) << path;
    EXPECT_EQ(over.error(), "响应过大") << path;
  }
  // The endless answer was dropped soon after the limit, not read to its end.
  EXPECT_LT(served_endless.load(), 64u * 1024 * 1024);
}

TEST(SiteHttp, AStalledServerFailsTheRequestAtTheTimeOut) {
  // Declared before the server, whose handler reads it by reference from another thread.
  std::atomic<bool> release = false;
  TestServer server([&](const auto&, httplib::Response& res) {
    // Waits up to 500 x 10 ms = 5 s, far beyond the client's 200 ms, but looks at the flag each
    // time round so that it can end early.
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  SiteClient client = client_for(server, 200ms);
  auto stalled = client.request(get("/api/slow"));
  // Set before the assertions, since a failed ASSERT leaves the test at once and the handler would
  // sleep out its 5 s.
  release = true;
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(stalled.error().starts_with("请求失败: ")) << stalled.error();
  EXPECT_GT(stalled.error().size(), std::string("请求失败: ").size());
}

TEST(SiteHttp, NoServerIsARequestFailure) {
  std::string base;
  {
    // Gives an address where a server has just been, so the connection finds nobody there.
    TestServer gone;
    base = gone.base_url();
  }
  SiteClient client({base, 2s, 2s, ""});
  auto refused = client.request(get("/api/x"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("请求失败: ")) << refused.error();
}

TEST(SiteHttp, ConcurrentCallsShareTheClients) {
  TestServer server(
      [](const auto&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  SiteClient client = client_for(server);
  std::vector<std::thread> callers;
  // The threads only count successes; the checks are made on the test's own thread after the
  // joins.
  std::atomic<int> ok = 0;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      if (auto response = client.request(get("/api/x")); response && response->status == 200) ++ok;
    });
  }
  // Every thread must be joined before the vector goes away, as destroying a joinable std::thread
  // ends the program. The threads also use the client by reference.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(ok, 8);
  EXPECT_EQ(server.request_count(), 8);
}

}  // namespace
}  // namespace korrin::site
