/*
 * Checks read_app_version against a table of contents for a file named "version": plain version
 * text comes back without its line ending, while a missing, empty, oddly punctuated or
 * 33-character record yields kAppVersion.
 */
#include "shell/app_version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "shell/app_identity.h"

namespace korrin::shell {
namespace {

TEST(AppVersion, TheInstallersRecordNamesTheRunningVersionWhenItIsPlain) {
  struct Case {
    std::optional<std::string> recorded;
    std::string expected;
  };
  const auto dir = std::filesystem::path(::testing::TempDir()) / "app_version_test";
  std::filesystem::create_directories(dir);
  for (const Case& c : std::vector<Case>{{std::nullopt, kAppVersion},
                                         {"0.4.0\n", "0.4.0"},
                                         {"2.0.1-beta+7\r\n", "2.0.1-beta+7"},
                                         {"", kAppVersion},
                                         {"1.0;rm -rf", kAppVersion},
                                         {"<script>", kAppVersion},
                                         {std::string(33, '1'), kAppVersion}}) {
    // The nullopt case writes nothing, so a file left in this fixed directory by an interrupted
    // run has to go first. The temporary ofstream closes at the end of its statement, so the text
    // is on disk before the read.
    std::filesystem::remove(dir / "version");
    if (c.recorded) std::ofstream(dir / "version") << *c.recorded;
    EXPECT_EQ(read_app_version(dir), c.expected) << c.recorded.value_or("(none)");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korrin::shell
