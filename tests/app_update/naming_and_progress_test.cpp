/*
 * Feeds tables of inputs to the pure helpers behind an app update: cleaning a download address,
 * naming the saved installer, building the progress payload and spacing progress events. No
 * network, disk or real clock is involved, so each expected value is an exact string or flag. The
 * helpers are checked independently and share no state; only the pacer carries state, from one
 * call to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_update/download_url.h"
#include "app_update/installer_name.h"
#include "app_update/progress.h"

namespace korrin::app_update {
namespace {

TEST(DownloadUrl, OnlyHttpsIsFetchedAndHttpIsUpgraded) {
  struct Case {
    std::string url;
    HttpPolicy policy;
    std::string expected;
  };
  const auto up = HttpPolicy::UpgradeToHttps;
  for (const auto& c : std::vector<Case>{
           {"https://dl.example.com/a/setup.exe", up, "https://dl.example.com/a/setup.exe"},
           {"http://dl.example.com/setup.exe?x=1", up, "https://dl.example.com/setup.exe?x=1"},
           {"HTTP://127.0.0.1:18443/s", up, "https://127.0.0.1:18443/s"},
           {"http://127.0.0.1:9/s", HttpPolicy::KeepHttp, "http://127.0.0.1:9/s"},
           {"ftp://dl.example.com/setup.exe", up, "下载地址无效"},
           {"file:///etc/passwd", up, "下载地址无效"},
           {"not a url", up, "下载地址无效"},
           {"", up, "下载地址无效"}}) {
    auto result = normalise_download_url(c.url, c.policy);
    // The value and the error are folded into one string, so a single expected column covers both
    // outcomes.
    EXPECT_EQ(result ? *result : result.error(), c.expected) << c.url;
  }
}

// Characters that do not suit a file name become underscores, one per UTF-8 byte: the two Chinese
// characters take three bytes each and give six. A query stays in the name with its "?" and "="
// replaced. An address without a last path segment falls back to setup.exe, and the Windows flag
// adds .exe only where it is not already there.
TEST(InstallerName, VersionAndDownloadNameAreCleaned) {
  struct Case {
    std::string version, url;
    bool windows;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{
           {"1.2.0", "https://h/dl/", false, "1.2.0-setup.exe"},
           {"1.2.0", "https://h/", false, "1.2.0-setup.exe"},
           {"1.2.0", "https://h/app%20setup.exe?x=1", false, "1.2.0-app_20setup.exe_x_1"},
           {"1.2.0 beta", "https://h/setup.exe", false, "1.2.0_beta-setup.exe"},
           {"版本2", "https://h/k.run", false, "______2-k.run"},
           {"1.2.0", "https://h/k.run", true, "1.2.0-k.run.exe"},
           {"1.2.0", "https://h/setup.exe", true, "1.2.0-setup.exe"}}) {
    EXPECT_EQ(installer_file_name(c.version, c.url, c.windows), c.expected) << c.url;
  }
}

// Comparing dumped text pins the key order as well as the values. 2048 of 1024 would be 2 and is
// capped at 1; an unknown or zero total gives 0, so there is no division by zero.
TEST(UpdateProgress, PayloadKeepsItsKeyOrderAndCapsTheFraction) {
  EXPECT_EQ(progress_payload(0, std::nullopt).dump(),
            R"({"received":0,"total":null,"fraction":0})");
  EXPECT_EQ(progress_payload(512, 1024).dump(), R"({"received":512,"total":1024,"fraction":0.5})");
  EXPECT_EQ(progress_payload(2048, 1024).dump(), R"({"received":2048,"total":1024,"fraction":1})");
  EXPECT_EQ(progress_payload(5, 0).dump(), R"({"received":5,"total":0,"fraction":0})");
}

// The wait runs from the last event sent, and for the first one from the start time. After the gap
// from 160 to 400 a single event goes out and the count restarts there, so 479 is 79 ms later and
// held back, while 481 is 81 ms later and sent.
TEST(UpdateProgress, EventsAreAtLeast80MsApartOnAVirtualClock) {
  using std::chrono::milliseconds;
  const std::chrono::steady_clock::time_point start{};
  ProgressPacer pacer(start);
  // Chunk arrival times and whether each one sends an event.
  const std::vector<std::pair<int, bool>> chunks = {{10, false},  {79, false},  {80, true},
                                                    {100, false}, {159, false}, {160, true},
                                                    {400, true},  {479, false}, {481, true}};
  for (const auto& [at, sends] : chunks)
    EXPECT_EQ(pacer.due(start + milliseconds(at)), sends) << at;
}

}  // namespace
}  // namespace korrin::app_update
