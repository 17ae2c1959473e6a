// The daily map pictures: which are fetched, which are kept, and where.
#include <gtest/gtest.h>

#include "daily_pwd_images/daily_commands.h"
#include "daily_pwd_images/picture_cache.h"
#include "shell/temp_dir.h"
#include "test_server.h"

namespace korrin::daily {
namespace {

namespace fs = std::filesystem;
using shell::testing::TempDir;
using site::testing::ReceivedRequest;
using site::testing::TestServer;

// The length 16 keeps the three zero bytes after \x10, which would otherwise end the string before
// "WEBP".
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
const std::string kPng = "\x89PNG\r\n\x1a\n....";

void serve_pictures(const ReceivedRequest& req, httplib::Response& res) {
  const std::string& t = req.target;
  if (t == "/maps/a.webp") res.set_content(kWebp, "image/webp");
  if (t == "/maps/b.png") res.set_content(kPng, "image/png");
  if (t == "/maps/c.gif") res.set_content("GIF89a...", "image/gif");
  if (t == "/maps/d.jpg") res.set_content("\xFF\xD8\xFF\xE0", "image/jpeg");
  if (t == "/maps/missing.webp") res.status = 404;
  // Named like a picture but holding a page, so neither the extension nor the successful answer is
  // enough to keep it.
  if (t == "/maps/page.webp") res.set_content("<html></html>", "text/html");
  // The signature counts towards the size: this body is exactly kMaxPictureBytes long, and the one
  // for over.webp is a single byte longer.
  if (t == "/maps/max.webp")
    res.set_content(kPng + std::string(kMaxPictureBytes - kPng.size(), 0), "image/png");
  if (t == "/maps/over.webp")
    res.set_content(kPng + std::string(kMaxPictureBytes + 1 - kPng.size(), 0), "image/png");
  // /r/N redirects N more times, then to a picture.
  if (t.starts_with("/r/")) {
    // Counts down to the picture: /r/5 goes to /r/4, /r/3, /r/2, /r/1 and then /maps/b.png, which
    // is five redirects. /r/6 needs six.
    const int left = std::stoi(t.substr(3));
    res.status = 302;
    res.set_header("Location", left > 1 ? "/r/" + std::to_string(left - 1) : "/maps/b.png");
  }
  // Leads from an allowed address to plain http on another host, a kind of address
  // is_allowed_picture_url refuses.
  if (t == "/away") {
    res.status = 302;
    res.set_header("Location", "http://192.0.2.1/x.webp");
  }
}

// Each test gets a fresh server, folder and fetcher, so request counts start at zero and no
// picture is left over from another test.
class PictureCache : public ::testing::Test {
 protected:
  std::string url(const std::string& path) const { return server.base_url() + path; }
  Json cache(const std::vector<std::pair<std::string, std::string>>& images) {
    // cache_pictures decides what to fetch and keep, and gets the fetching itself as a callback,
    // here tied to the fixture's fetcher.
    return cache_pictures(images, folder.path(),
                          [this](const std::string& u) { return fetcher.fetch(u); });
  }

  TestServer server{serve_pictures};
  TempDir folder;
  PictureFetcher fetcher{{true, std::chrono::seconds(5), ""}};
};

TEST_F(PictureCache, KeepsRealPicturesAndLeavesOutFailures) {
  // The padded address of the second picture must still work once trimmed. The last four entries
  // are a blank address and three whose last path segment gives no usable file name; like the
  // failed downloads, they are left out of the result without spoiling the rest.
  const Json cached = cache({{"零号大坝", url("/maps/a.webp")},
                             {"长弓溪谷", "  " + url("/maps/b.png") + " \n"},
                             {"巴克什", url("/maps/c.gif")},
                             {"航天基地", url("/maps/d.jpg")},
                             {"潮汐监狱", url("/maps/missing.webp")},
                             {"AZ3", url("/maps/page.webp")},
                             {"max", url("/maps/max.webp")},
                             {"over", url("/maps/over.webp")},
                             {"five", url("/r/5")},
                             {"six", url("/r/6")},
                             {"away", url("/away")},
                             {"empty", "   "},
                             {"dot", url("/maps/.hidden")},
                             {"dots", url("/maps/..")},
                             {"slash", url("/maps/")}});
  // The file name comes from the address that was asked for, not from where redirects end: "five"
  // is stored as "5", although its bytes are those of b.png. Five redirects are followed, a sixth
  // is not.
  const Json want = {{"零号大坝", (folder.path() / "a.webp").string()},
                     {"长弓溪谷", (folder.path() / "b.png").string()},
                     {"巴克什", (folder.path() / "c.gif").string()},
                     {"航天基地", (folder.path() / "d.jpg").string()},
                     {"max", (folder.path() / "max.webp").string()},
                     {"five", (folder.path() / "5").string()}};
  EXPECT_EQ(cached, want);
  EXPECT_EQ(shell::testing::read_text(folder.path() / "a.webp"), kWebp);
  EXPECT_EQ(fs::file_size(folder.path() / "max.webp"), kMaxPictureBytes);
  // Only the kept pictures are in the folder: no half or temporary files.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, want.size());
}

TEST_F(PictureCache, APictureOnDiskIsNeverFetchedAgain) {
  // The text is not a picture, so this also shows that a file already there is taken by its name,
  // without a look at its content.
  shell::testing::write_text(folder.path() / "a.webp", "kept");
  const Json cached = cache({{"m", url("/maps/a.webp")}});
  EXPECT_EQ(cached, Json({{"m", (folder.path() / "a.webp").string()}}));
  EXPECT_EQ(shell::testing::read_text(folder.path() / "a.webp"), "kept");
  EXPECT_EQ(server.request_count(), 0);
}

TEST(PictureRules, AddressesNamesAndKinds) {
  // https passes without the flag. Setting it opens plain http for the local machine alone, by
  // number or as localhost; other hosts and other schemes stay refused.
  EXPECT_TRUE(is_allowed_picture_url("https://pics.example/a.webp", false));
  EXPECT_FALSE(is_allowed_picture_url("http://127.0.0.1:1/a.webp", false));
  EXPECT_TRUE(is_allowed_picture_url("http://127.0.0.1:1/a.webp", true));
  EXPECT_TRUE(is_allowed_picture_url("http://localhost/a.webp", true));
  EXPECT_FALSE(is_allowed_picture_url("http://pics.example/a.webp", true));
  EXPECT_FALSE(is_allowed_picture_url("ftp://127.0.0.1/a.webp", true));
  EXPECT_FALSE(is_allowed_picture_url("file:///etc/passwd", true));

  // Spaces around the address are trimmed, and each unsuitable character becomes one underscore:
  // in "map 1+(v2).webp" the space gives one, "+(" gives two and ")" gives one.
  EXPECT_EQ(cached_file_name(" https://h/x/map 1+(v2).webp "), "map_1__v2_.webp");
  // Two underscores for two characters, so the replacement goes by character and not by UTF-8
  // byte, which would give six.
  EXPECT_EQ(cached_file_name("https://h/x/地图.webp"), "__.webp");
  // An empty name means the picture is skipped. It results when the last segment is empty or
  // starts with a dot, so no hidden file or parent folder can be named.
  for (const char* skipped : {"https://h/x/", "https://h/.", "https://h/..", "https://h/.webp"})
    EXPECT_EQ(cached_file_name(skipped), "") << skipped;

  EXPECT_FALSE(looks_like_picture("RIFF\x10\0\0\0WAVE"));
  EXPECT_FALSE(looks_like_picture(""));
  EXPECT_TRUE(looks_like_picture(kWebp));
}

TEST(DailyCommand, FailsOnlyWhenNoFolderCanBeMade) {
  shell::CommandRegistry registry;
  PictureFetcher fetcher({true, std::chrono::seconds(1), ""});
  // Stands in for a folder that cannot be made; its error text must come back unchanged as the
  // command's error.
  register_daily_commands(registry, fetcher,
                          []() -> Result<fs::path> { return Error{"Permission denied"}; });
  const Json images = {{"images", {{"m", "https://h/a.webp"}}}};
  shell::ArgReader args(images);
  // A command works in two steps: the first call reads the arguments and returns the work to run,
  // and args.failed() tells whether reading went well. That has to be checked before the work is
  // run.
  auto run = (*registry.find("cache_daily_pwd_images"))(args);
  ASSERT_FALSE(args.failed());
  struct : EventSink {
    void emit(const std::string&, const Json&) override {}
  } sink;
  auto result = run({"main", sink});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Permission denied");

  // A number where an address should be is caught while the arguments are read, so the returned
  // work is not run here.
  const Json not_text = {{"images", {{"m", 3}}}};
  shell::ArgReader wrong(not_text);
  (void)(*registry.find("cache_daily_pwd_images"))(wrong);
  EXPECT_TRUE(wrong.failed());
}

}  // namespace
}  // namespace korrin::daily
