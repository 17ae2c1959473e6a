/*
 * Checks the command-line parser and the text helpers of the upgrader, mostly through tables of
 * input and expected result. parse_options returns a variant that holds either Options or
 * BadOptions. The process id table compares the error message first, and looks at the parsed
 * values only where parsing succeeded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/options.h"
#include "core/text.h"

namespace upgrader {
namespace {

using Args = std::vector<std::string>;
const std::string kDigest(64, 'a');

// Appends the required options after those under test, so the order matters: {"--pid"} becomes
// "--pid --installer /u/i ...", the parser takes "--installer" as the process id, and the error is
// an invalid id, not a missing one.
Args with_required(Args args) {
  args.insert(args.end(), {"--installer", "/u/i", "--sha256", kDigest});
  return args;
}

// An empty result means the options were accepted.
std::string message_of(const Args& args) {
  auto parsed = parse_options(args);
  auto* bad = std::get_if<BadOptions>(&parsed);
  return bad ? bad->message : "";
}

TEST(UpgraderOptions, ProcessIdRules) {
  struct Case {
    Args args;
    std::string message;
    // Compared only when parsing succeeds; the zeros in the failing rows are fillers.
    std::uint32_t pid;
  };
  // The rows also fix the order of the checks: process id, then installer, then digest. 4294967295
  // is the largest 32-bit value, and one more is refused instead of wrapping to 0. A "--pid" at
  // the very end has no value and counts as missing.
  const std::vector<Case> cases = {
      {{}, "更新助手参数无效（缺少进程号）", 0},
      {with_required({"--pid"}), "更新助手参数无效（进程号）", 0},  // "--installer" is its value
      {{"--installer", "x", "--pid"}, "更新助手参数无效（缺少进程号）", 0},
      {with_required({"--pid", "+123"}), "", 123},
      {with_required({"--pid", " 123"}), "更新助手参数无效（进程号）", 0},
      {with_required({"--pid", "-5"}), "更新助手参数无效（进程号）", 0},
      {with_required({"--pid", "abc"}), "更新助手参数无效（进程号）", 0},
      {with_required({"--pid", "+"}), "更新助手参数无效（进程号）", 0},
      {with_required({"--pid", "4294967296"}), "更新助手参数无效（进程号）", 0},
      {with_required({"--pid", "4294967295"}), "", 4294967295u},
      {with_required({"--pid", "7", "--pid", "x"}), "", 7},
      {{"--pid", "1"}, "更新助手参数无效（缺少安装包）", 0},
      {{"--pid", "1", "--installer", "i"}, "更新助手参数无效（缺少校验值）", 0},
      {{"--pid", "1", "--installer", "i", "--sha256", "ABC"}, "更新助手参数无效（校验值）", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto parsed = parse_options(c.args);
    EXPECT_EQ(message_of(c.args), c.message);
    if (auto* options = std::get_if<Options>(&parsed)) {
      EXPECT_EQ(options->pid, c.pid);
    }
  }
}

TEST(UpgraderOptions, FirstOccurrenceWinsAndFoldersFollowTheLaunchPath) {
  auto parsed =
      parse_options(with_required({"--pid", "1", "--launch", "C:\\Apps\\Tool\\app.exe", "--launch",
                                   "other", "--version", "1.2", "--version", "9"}));
  const auto& options = std::get<Options>(parsed);
  EXPECT_EQ(options.installer, "/u/i");
  EXPECT_EQ(options.launch, "C:\\Apps\\Tool\\app.exe");
  EXPECT_EQ(options.install_dir, "C:\\Apps\\Tool");
  EXPECT_EQ(options.version, "1.2");

  // An explicit folder takes precedence over "/x", which the launch path would give.
  auto explicit_dir = std::get<Options>(
      parse_options(with_required({"--pid", "1", "--install-dir", "/opt/k", "--launch", "/x/a"})));
  EXPECT_EQ(explicit_dir.install_dir, "/opt/k");
  auto neither = std::get<Options>(parse_options(with_required({"--pid", "1"})));
  EXPECT_FALSE(neither.install_dir);
  // The byte 0xff cannot occur in UTF-8. Such a version becomes empty, but the other options stay
  // valid.
  auto bad_text = std::get<Options>(
      parse_options(with_required({"--pid", "1", "--version", std::string("1.\xff", 3)})));
  EXPECT_EQ(bad_text.version, "");
}

TEST(UpgraderText, VersionNumbers) {
  struct Case {
    std::string version;
    std::uint32_t major, minor;
  };
  // A character that is not a digit ends a number, even an empty one: "v1.2" has an empty first
  // number, so its major is 0 and its minor is 1, not 2. A number too large for 32 bits reads as 0
  // without affecting the other.
  for (const auto& c : std::vector<Case>{{"1.4.2", 1, 4},
                                         {"2.10-beta", 2, 10},
                                         {"7", 7, 0},
                                         {"v1.2", 0, 1},
                                         {"4294967296.1", 0, 1},
                                         {"1.4294967296", 1, 0},
                                         {"3..4", 3, 0}}) {
    EXPECT_EQ(version_major(c.version), c.major) << c.version;
    EXPECT_EQ(version_minor(c.version), c.minor) << c.version;
  }
}

TEST(UpgraderText, FolderTrimmingAndUnicodeChecks) {
  EXPECT_EQ(trim_trailing_separators("C:\\Apps\\Tool\\\\"), "C:\\Apps\\Tool");
  EXPECT_EQ(trim_trailing_separators("/opt/k/"), "/opt/k");
  // Text made only of separators trims to nothing, with no root left over.
  EXPECT_EQ(trim_trailing_separators("\\/\\"), "");
  EXPECT_TRUE(is_valid_utf8("版本 1.2"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong "/"
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xe7\x89"));      // cut short
}

}  // namespace
}  // namespace upgrader
