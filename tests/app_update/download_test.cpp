/*
 * Runs download_app_update against a local HTTP server and checks the saved file, the recorded
 * digest, the progress events and the error texts. The path of each request selects the server's
 * answer, from a complete installer to a dropped connection. The server is shared by the whole
 * suite, while the cache folder, event sink, digest record and clock are new for each test and
 * reach the code through env(). Failing cases also check that the update folder stays empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include "app_update/download.h"
#include "site/test_server.h"
#include "update_test_support.h"

namespace korrin::app_update {
namespace {

using namespace korrin::app_update::testing;

// Gives a fixed pattern, so the same size always has the same content and digest. The bytes run 3,
// 10, 17 and so on modulo 256: index 36 gives 255 and index 37 wraps to 6.
std::string bytes_of(std::size_t n) {
  std::string body(n, '\0');
  for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>(i * 7 + 3);
  return body;
}

// Lowercase hex, high half of each byte first: 0xa7 becomes "a7", and the 32 bytes become 64
// characters.
std::string sha256_hex(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  std::string hex;
  for (unsigned char byte : digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// Has to be initialised before a test runs, as the server answers from it and the tests derive the
// expected size and digest from it.
const std::string kBody = bytes_of(300'000);

// The answers a download origin may give, good and bad.
void serve_downloads(const site::testing::ReceivedRequest& req, httplib::Response& res) {
  const std::string& path = req.target;
  if (path == "/dl/setup.run") {
    res.set_content(kBody, "application/octet-stream");
  } else if (path == "/small") {
    // One byte less than /exact. The pair marks the smallest accepted size: 1023 bytes are refused
    // as invalid and 1024 pass.
    res.set_content(bytes_of(1023), "application/octet-stream");
  } else if (path == "/exact") {
    res.set_content(bytes_of(1024), "application/octet-stream");
  } else if (path == "/huge") {
    // Announces 400 MB but produces it in chunks of 4096 bytes, so the whole body never has to
    // exist in memory. The provider stops once a write fails because the client has gone.
    res.set_content_provider(400'000'000, "application/octet-stream",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               const std::string chunk(4096, 'x');
                               return sink.write(chunk.data(), chunk.size());
                             });
  } else if (path == "/no-length") {
    // Chunked transfer carries no Content-Length. The 4096 bytes are more than the smallest
    // accepted size, so the refusal is due to the missing length.
    res.set_chunked_content_provider("application/octet-stream",
                                     [](std::size_t, httplib::DataSink& sink) {
                                       const std::string chunk = bytes_of(4096);
                                       sink.write(chunk.data(), chunk.size());
                                       sink.done();
                                       return true;
                                     });
  } else if (path == "/dropped") {
    // Announces the whole installer, sends a part, then drops the connection.
    res.set_content_provider(kBody.size(), "application/octet-stream",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // Called with offsets 0 and 50000, it sends 50000 bytes each time;
                               // at 100000 it returns false, which ends the connection with 200000
                               // of the announced bytes still missing.
                               if (offset >= 100'000) return false;
                               return sink.write(kBody.data() + offset, 50'000);
                             });
  } else {
    res.status = 404;
  }
}

struct Download : ::testing::Test {
  // Static so that one server serves every test of the suite. url() may be used only between
  // SetUpTestSuite and TearDownTestSuite.
  static site::testing::TestServer* origin;
  static void SetUpTestSuite() { origin = new site::testing::TestServer(serve_downloads); }
  static void TearDownTestSuite() { delete origin; }
  static std::string url(const std::string& path) { return origin->base_url() + path; }

  TempDir cache;
  RecordingSink events;
  VerifiedInstallers verified;
  std::chrono::steady_clock::time_point clock{};

  // Refers to members of the fixture, so it must not outlive the test. Time stands still unless a
  // test changes clock, and a digest is optional unless a test sets require_digest.
  DownloadEnv env() {
    return {.cache_home = cache.path(),
            .events = events,
            .verified = verified,
            .now = [this] { return clock; },
            .require_digest = false,
            .extra_ca_file = {},
            .http = HttpPolicy::KeepHttp,
            .timeout = std::chrono::seconds(20)};
  }
};
site::testing::TestServer* Download::origin = nullptr;

// The spaces around the version are trimmed, and the file name joins it to the last part of the
// URL path: " 1.2.0 " and /dl/setup.run give 1.2.0-setup.run.
TEST_F(Download, AVerifiedInstallerIsSavedUnderItsNameAndReported) {
  auto path = download_app_update(
      {url("/dl/setup.run"), " 1.2.0 ", sha256_hex(kBody), kBody.size()}, env());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (cache.updates() / "1.2.0-setup.run").string());
  EXPECT_THAT(names_in(cache.updates()), ::testing::ElementsAre("1.2.0-setup.run"));
  EXPECT_EQ(std::filesystem::file_size(*path), kBody.size());
  EXPECT_EQ(verified.digest_of(*path), sha256_hex(kBody));
  // The clock never moved: only the first and the final event.
  const auto progress = events.progress();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].dump(), R"({"received":0,"total":300000,"fraction":0})");
  EXPECT_EQ(progress[1].dump(), R"({"received":300000,"total":300000,"fraction":1})");
}

TEST_F(Download, FailuresLeaveNoFileBehind) {
  struct Case {
    std::string path;
    std::optional<std::string> sha256;
    std::optional<std::uint64_t> size;
    std::string error;
  };
  // The /dl/setup.run cases fetch a good file and fail on the comparison: once with a well-formed
  // digest that does not match, once with a size one byte below the 300000 received.
  for (const auto& c : std::vector<Case>{
           {"/missing", std::nullopt, std::nullopt, "下载失败: HTTP 404"},
           {"/huge", std::nullopt, std::nullopt, "安装包体积异常"},
           {"/no-length", std::nullopt, std::nullopt, "安装包体积异常"},
           {"/small", std::nullopt, std::nullopt, "下载的安装包无效"},
           {"/dl/setup.run", std::string(64, '0'), std::nullopt, "安装包校验失败"},
           {"/dl/setup.run", std::nullopt, 299'999, "安装包校验失败"},
           {"/dropped", std::nullopt, std::nullopt, "读取安装包失败: "},
       }) {
    auto result = download_app_update({url(c.path), "1.0", c.sha256, c.size}, env());
    ASSERT_FALSE(result) << c.path;
    // Just the beginning is compared, because the read failure continues with a text that depends
    // on the connection error.
    EXPECT_THAT(result.error(), ::testing::StartsWith(c.error)) << c.path;
    EXPECT_THAT(names_in(cache.updates()), ::testing::IsEmpty()) << c.path;
  }
  // Comes last because it succeeds and leaves a file in the folder that the loop expects to be
  // empty.
  EXPECT_TRUE(download_app_update({url("/exact"), "1.0", {}, {}}, env()));
}

TEST_F(Download, BadRequestsAreRefusedBeforeAnythingIsFetched) {
  struct Case {
    DownloadRequest request;
    bool require_digest;
    std::string error;
  };
  // The server is shared, so its count may include requests of earlier tests; only the difference
  // matters.
  const int before = origin->request_count();
  // In order: a scheme other than http, a version that is blank after trimming, a missing digest
  // where one is required, and a digest that is too short.
  for (const auto& c :
       std::vector<Case>{{{"ftp://127.0.0.1/dl/setup.run", "1.0", {}, {}}, false, "下载地址无效"},
                         {{url("/dl/setup.run"), "   ", {}, {}}, false, "版本号无效"},
                         {{url("/dl/setup.run"), "1.0", {}, {}}, true, "安装包校验失败"},
                         {{url("/dl/setup.run"), "1.0", "ABC", {}}, false, "安装包校验失败"}}) {
    auto e = env();
    e.require_digest = c.require_digest;
    auto result = download_app_update(c.request, e);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(origin->request_count(), before);
  EXPECT_THAT(events.progress(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace korrin::app_update
