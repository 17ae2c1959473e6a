/*
 * Downloads an installer twice from a local TLS server whose self-signed certificate is created on
 * the spot. The two attempts differ only in whether that certificate is passed as the extra CA
 * file, so the first must fail and the second succeed. The address given is plain http although
 * the server speaks TLS, so success also depends on the upgrade to https.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>

#include "app_update/download.h"
#include "site/test_server.h"
#include "update_test_support.h"

namespace korrin::app_update {
namespace {

using namespace korrin::app_update::testing;

// An https origin on 127.0.0.1 with a certificate made for this test: trusted only through the
// extra CA file, as a development build trusts korrin-server's.
TEST(TlsDownload, TheExtraCertificateIsTrustedBesideTheSystemOnes) {
  TempDir tls;
  const auto cert = tls.path() / "cert.pem";
  const auto key = tls.path() / "key.pem";
  const std::string make_cert =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(make_cert.c_str()), 0);

  site::testing::TestServer server(
      [](const auto&, httplib::Response& res) {
        res.set_content(std::string(2048, 'k'), "application/octet-stream");
      },
      site::testing::TlsFiles{cert.string(), key.string()});

  TempDir cache;
  RecordingSink events;
  VerifiedInstallers verified;
  const auto download = [&](std::string extra_ca) {
    return download_app_update(
        {"http://127.0.0.1:" + std::to_string(server.port()) + "/k.run", "2.0", std::nullopt, 2048},
        {.cache_home = cache.path(),
         .events = events,
         .verified = verified,
         .now = [] { return std::chrono::steady_clock::time_point{}; },
         .require_digest = false,
         .extra_ca_file = std::move(extra_ca)});
  };
  // The failing attempt goes first: both share the cache folder and the verified list, and nothing
  // left by a success can then influence it.
  auto untrusted = download("");
  ASSERT_FALSE(untrusted);
  EXPECT_THAT(untrusted.error(), ::testing::StartsWith("下载失败: "));
  auto trusted = download(cert.string());
  EXPECT_TRUE(trusted) << trusted.error();
}

}  // namespace
}  // namespace korrin::app_update
