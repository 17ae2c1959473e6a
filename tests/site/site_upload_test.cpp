// site_http_multipart against a server of the test's own: refusals without traffic, and the
// parts as they arrive.
#include <gtest/gtest.h>

#include "site_http/site_client.h"
#include "test_server.h"

namespace korrin::site {
namespace {

using testing::TestServer;

// A valid file part, so that a case built with it can fail only for the fault it is meant to show.
MultipartFile midi_file(std::string filename = "song.mid") {
  return {"file", std::move(filename), "audio/midi", {'M', 'T', 'h', 'd'}};
}

TEST(SiteUpload, RefusalsComeBeforeAnyTraffic) {
  TestServer server;
  SiteClient client({server.base_url(), std::chrono::seconds(5), std::chrono::seconds(5), ""});
  // The authorization comes last, with an empty default, because just one case needs it.
  const auto upload = [](std::string path, std::vector<MultipartField> fields,
                         std::vector<MultipartFile> files, std::string authorization = "") {
    return SiteUpload{std::move(path), std::move(authorization), std::move(fields),
                      std::move(files)};
  };
  // Each half fits by itself but two together do not: with a limit of 10 each would be 6 and the
  // pair 12. The limit therefore has to apply to the sum of the files.
  const MultipartFile half{"file", "a.mid", "audio/midi",
                           std::vector<std::uint8_t>(kMaxUploadBytes / 2 + 1, 1)};
  // The path must match as a whole: a trailing slash, a query, an empty id, one that is not hex or
  // one of 65 characters is refused. The case with two halves also has a field that is not
  // allowed, yet reports the size, so size is checked before field names. File types belong to a
  // part name: a picture is refused as "file" and MIDI as "cover", an unknown part name is refused
  // too, and "IMAGE/PNG" shows that letter case counts.
  const struct {
    SiteUpload upload;
    std::string error;
  } cases[] = {
      {upload("/api/harmonica/xyz/cover", {}, {midi_file()}), "路径不被允许"},
      {upload("/api/harmonica/0af9/cover/", {}, {midi_file()}), "路径不被允许"},
      {upload("/api/harmonica/" + std::string(65, 'a') + "/cover", {}, {midi_file()}),
       "路径不被允许"},
      {upload("/api/harmonica//cover", {}, {midi_file()}), "路径不被允许"},
      {upload("/api/harmonica/songs", {}, {midi_file()}), "路径不被允许"},
      {upload("/api/harmonica/upload?x=1", {}, {midi_file()}), "路径不被允许"},
      {upload("/api/harmonica/upload", {}, {}), "请选择要上传的文件"},
      {upload("/api/harmonica/upload", {{"author", "x"}}, {half, half}), "请求体过大"},
      {upload("/api/harmonica/upload", {{"title", "t"}, {"author", "x"}}, {midi_file()}),
       "字段不被允许"},
      {upload("/api/harmonica/upload", {{"description", std::string(2049, 'd')}}, {midi_file()}),
       "字段过长"},
      {upload("/api/harmonica/upload", {}, {{"file", "a.png", "image/png", {1}}}),
       "文件类型不被允许"},
      {upload("/api/harmonica/upload", {}, {{"cover", "a.mid", "audio/midi", {1}}}),
       "文件类型不被允许"},
      {upload("/api/harmonica/upload", {}, {{"image", "a.png", "image/png", {1}}}),
       "文件类型不被允许"},
      {upload("/api/harmonica/upload", {}, {{"cover", "a.png", "IMAGE/PNG", {1}}}),
       "文件类型不被允许"},
      {upload("/api/harmonica/upload", {}, {{"file", "a.mid", "audio/midi", {}}}), "文件为空"},
      {upload("/api/harmonica/upload", {}, {midi_file()}, "Bearer a\r\nb"), "请求失败: 请求头无效"},
  };
  for (const auto& c : cases) {
    auto response = client.upload(c.upload);
    ASSERT_FALSE(response) << c.upload.path;
    EXPECT_EQ(response.error(), c.error) << c.upload.path;
  }
  // Also covers the bad authorization header, which is the last case and has otherwise valid
  // parts.
  EXPECT_EQ(server.request_count(), 0);
}

TEST(SiteUpload, SendsFieldsThenFilesInOrderWithCleanNames) {
  TestServer server([](const auto&, httplib::Response& res) {
    res.set_content(R"({"success":true,"uploadId":"u1"})", "application/json");
  });
  SiteClient client({server.base_url(), std::chrono::seconds(5), std::chrono::seconds(5), ""});
  // The description is exactly 2048 bytes, the longest allowed; 2049 is refused above. The file
  // names carry what must not be sent: folders with either kind of slash, a tab, and names with
  // nothing left once the folders are gone.
  const SiteUpload upload{
      "/api/harmonica/upload",
      "Bearer t0k",
      {{"title", "标题"}, {"tags", "a,b"}, {"description", std::string(2048, 'd')}},
      {{"cover", "C:\\pics\\cover.png", "image/png", {0x89, 'P', 'N', 'G'}},
       midi_file("C:\\music\\song.mid"),
       midi_file("   \\"),
       {"file", "dir/a\tb.mid", "audio/x-midi", {2}},
       {"file", " ../ ", "application/octet-stream", {3}}}};
  auto response = client.upload(upload);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"success":true,"uploadId":"u1"})");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& got = requests[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/api/harmonica/upload");
  EXPECT_EQ(got.header("authorization"), "Bearer t0k");
  // The boundary itself is not fixed, so only the start of the header is compared.
  EXPECT_TRUE(got.header("Content-Type").starts_with("multipart/form-data; boundary="));
  // With this header a client may hold the body back until the server agrees to take it.
  EXPECT_FALSE(got.has_header("Expect"));
  // Plain fields carry no file name and no content type. Names are cut after the last slash or
  // backslash, so "C:\music\song.mid" becomes "song.mid", and the tab in "a\tb.mid" becomes an
  // underscore. "   \" and " ../ " leave only blanks or nothing, and "file" takes their place.
  const struct {
    std::string name, filename, content_type, content;
  } want[] = {
      {"title", "", "", "标题"},
      {"tags", "", "", "a,b"},
      {"description", "", "", std::string(2048, 'd')},
      {"cover", "cover.png", "image/png", "\x89PNG"},
      {"file", "song.mid", "audio/midi", "MThd"},
      {"file", "file", "audio/midi", "MThd"},
      {"file", "a_b.mid", "audio/x-midi", "\x02"},
      {"file", "file", "application/octet-stream", "\x03"},
  };
  // Must stop the test on a different count, because the loop indexes want by the parts received.
  ASSERT_EQ(got.parts.size(), std::size(want));
  for (std::size_t i = 0; i < got.parts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got.parts[i].name, want[i].name);
    EXPECT_EQ(got.parts[i].filename, want[i].filename);
    EXPECT_EQ(got.parts[i].content_type, want[i].content_type);
    EXPECT_EQ(got.parts[i].content, want[i].content);
  }
}

TEST(SiteUpload, TheCoverPathTakesAnyHexIdUpTo64) {
  TestServer server;
  SiteClient client({server.base_url(), std::chrono::seconds(5), std::chrono::seconds(5), ""});
  // Mixed letter case and the longest id allowed; one character more is refused in the first test.
  for (const std::string& id : {std::string("0aF9"), std::string(64, 'f')}) {
    auto response = client.upload(
        {"/api/harmonica/" + id + "/cover", "", {}, {{"cover", "c.jpg", "image/jpeg", {1}}}});
    // Getting a response at all shows that the path passed, so its status is not looked at.
    ASSERT_TRUE(response) << response.error();
  }
  EXPECT_EQ(server.request_count(), 2);
}

}  // namespace
}  // namespace korrin::site
