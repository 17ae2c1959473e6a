// The site client over WinHTTP against korrin-server on loopback: tests/windows/with_server.py
// starts a seeded server and hands its site address and a signed-in account's token over in
// KORRIN_SITE_URL and KORRIN_SITE_TOKEN.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "site_http/online_scores.h"
#include "site_http/site_client.h"

namespace korrin::site {
namespace {

using namespace std::chrono_literals;

// A std::string must not be built from a null pointer, so an unset variable becomes an empty
// string, which SetUp then reports.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Each test gets a fresh fixture and so its own client. The members are initialised in the order
// of their declaration: bearer_ and client_ read the ones above them and have to stay below.
class SiteAgainstServer : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no request goes out without an
  // address or a token.
  void SetUp() override {
    ASSERT_FALSE(base_url_.empty()) << "run through tests/windows/with_server.py";
    ASSERT_FALSE(token_.empty());
  }
  // Uses EXPECT because the fatal ASSERT macros work only in functions returning void. After a
  // failed request the test goes on with a default response, and its own checks decide.
  SiteHttpResponse get(const std::string& path, const std::string& authorization) {
    auto answer = client_.request({"GET", path, authorization, std::nullopt});
    EXPECT_TRUE(answer) << path << ": " << (answer ? "" : answer.error());
    return answer ? *answer : SiteHttpResponse{};
  }

  const std::string base_url_ = environment("KORRIN_SITE_URL");
  const std::string token_ = environment("KORRIN_SITE_TOKEN");
  const std::string bearer_ = "Bearer " + token_;
  SiteClient client_{{base_url_, 20s, 60s, ""}};
};

// A MIDI file of one note: the header, then one track of 20 bytes.
std::vector<std::uint8_t> tiny_midi() {
  // The length 20 has to match the bytes after it, 6 in the second row and 14 in the third;
  // whoever edits the track must adjust it.
  return {'M',  'T',  'h',  'd', 0,   0,    0,    6,    0,    0,    0,    1,    1,    0xE0,
          'M',  'T',  'r',  'k', 0,   0,    0,    20,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
          0x20, 0x00, 0x90, 60,  100, 0x83, 0x60, 0x80, 60,   0,    0x00, 0xFF, 0x2F, 0x00};
}

TEST_F(SiteAgainstServer, ListsTheSongsAndFetchesOnesMidi) {
  const SiteHttpResponse list = get("/api/harmonica/songs/paged?page=1&limit=5", bearer_);
  ASSERT_EQ(list.status, 200) << list.body;
  // The seeded server must hold at least one song, as the first one is fetched below.
  const Json items = Json::parse(list.body)["data"]["items"];
  ASSERT_FALSE(items.empty()) << list.body;

  auto midi = fetch_online_score(client_, items[0]["songId"].get<std::string>(), bearer_);
  ASSERT_TRUE(midi) << midi.error();
  // Guards the four-byte range taken in the next check.
  ASSERT_GE(midi->size(), 4u);
  EXPECT_EQ(std::string(midi->begin(), midi->begin() + 4), "MThd");

  // An id that no song is expected to have. The error is compared as a whole, so a change of
  // wording breaks this test.
  auto missing = fetch_online_score(client_, "ffffffffffffffffffffffff", bearer_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "曲谱不存在");
}

// An HTTP error status is still an answer: get() would report a failure if the client turned the
// 401 into an error.
TEST_F(SiteAgainstServer, EveryStatusResolvesWithItsBody) {
  const SiteHttpResponse anonymous = get("/api/harmonica/songs/paged?page=1", "");
  EXPECT_EQ(anonymous.status, 401) << anonymous.body;
  EXPECT_FALSE(anonymous.body.empty());

  // A query in Chinese, sent percent-encoded as a page sends it.
  const SiteHttpResponse search = get(
      "/api/harmonica/songs/paged?page=1&q=%E6%B5%8B%E8%AF%95%E4%B8%8D%E5%AD%98%E5%9C%A8", bearer_);
  ASSERT_EQ(search.status, 200) << search.body;
  EXPECT_EQ(Json::parse(search.body)["data"]["total"], 0);
}

TEST_F(SiteAgainstServer, UploadsAScoreAsMultipartAndTheServerJudgesItsParts) {
  // The Chinese title and description take non-ASCII text through the form fields.
  SiteUpload upload{"/api/harmonica/upload",
                    bearer_,
                    {{"title", "上传测试"}, {"description", "说明"}},
                    {{"file", "a.mid", "audio/midi", tiny_midi()}}};
  auto accepted = client_.upload(upload);
  ASSERT_TRUE(accepted) << accepted.error();
  ASSERT_EQ(accepted->status, 200) << accepted->body;
  const Json body = Json::parse(accepted->body);
  EXPECT_EQ(body["success"], true);
  EXPECT_EQ(body["status"], "pending");

  // Only the content changes while the file name and type still claim MIDI, so the 400 is a
  // verdict on the bytes. The upload itself must still count as answered.
  upload.files[0].data = {'R', 'I', 'F', 'F', '0', '0', '0', '0'};
  auto refused = client_.upload(upload);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(refused->status, 400) << refused->body;
}

TEST_F(SiteAgainstServer, AClosedPortIsAFailureWithItsCause) {
  // Port 1 on loopback: nothing listens there.
  SiteClient nowhere({"http://127.0.0.1:1", 5s, 5s, ""});
  auto answer = nowhere.request({"GET", "/api/harmonica/songs/paged", "", std::nullopt});
  ASSERT_FALSE(answer);
  // The prefix marks a request that got no answer; the whole text is printed if it differs.
  EXPECT_TRUE(answer.error().starts_with(kRequestFailedPrefix)) << answer.error();
}

}  // namespace
}  // namespace korrin::site
