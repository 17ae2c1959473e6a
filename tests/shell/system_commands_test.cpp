/*
 * Drives the system commands against FakeSystem, which records what was opened and can be told to
 * fail. Results are flattened to text so that success and error compare in one line. The cases fix
 * the exact messages the pages receive, including the NO_DEFAULT_BROWSER marker, and the steps of
 * a relaunch with administrator rights.
 */
#include "shell/system_commands.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"

namespace korrin::shell {
namespace {

using platform::OpenFailure;
using platform::fake::FakeSystem;

// A command with nothing to return gives JSON null, so plain success reads as "null".
std::string outcome(const Result<Json>& result) {
  return result.ok() ? result.value().dump() : "error: " + result.error();
}

TEST(OpenExternalUrl, TrimsAndOpensOnlyWebAddresses) {
  struct Case {
    std::string url;
    std::string outcome;
    std::string opened;
  };
  // The scheme may be in any case and must be followed by two slashes. Outer blanks are trimmed,
  // while the space inside the first address stays.
  for (const Case& c :
       {Case{"  HTTPS://example.org/a b \t", "null", "HTTPS://example.org/a b"},
        Case{"http://x", "null", "http://x"}, Case{"ftp://example.org", "error: 不支持的链接", ""},
        Case{"mailto:a@b.c", "error: 不支持的链接", ""},
        Case{"example.org", "error: 不支持的链接", ""}, Case{"https:/x", "error: 不支持的链接", ""},
        Case{"", "error: 不支持的链接", ""}}) {
    // A fresh system for each case, so an address opened earlier cannot pass for this one's.
    // Refused addresses must leave the list empty.
    FakeSystem system;
    EXPECT_EQ(outcome(open_external_url(system, c.url)), c.outcome) << c.url;
    const auto opened = system.opened();
    EXPECT_EQ(opened.empty() ? "" : opened.front(), c.opened) << c.url;
  }
}

TEST(OpenExternalUrl, MapsAMissingBrowserToItsMarker) {
  struct Case {
    bool no_handler;
    const char* message;
    const char* outcome;
  };
  // The marker comes either from the no_handler flag or from known wording in the message, in
  // English or Chinese. Any other failure keeps the system's text behind a prefix.
  const Case cases[] = {
      {true, "no handler for http", "error: NO_DEFAULT_BROWSER"},
      {false, "No application is associated with it", "error: NO_DEFAULT_BROWSER"},
      {false, "系统找不到指定的文件。", "error: NO_DEFAULT_BROWSER"},
      {false, "Access denied", "error: 无法打开浏览器: Access denied"}};
  for (const Case& c : cases) {
    FakeSystem system;
    system.fail_opens(OpenFailure{c.no_handler, c.message});
    EXPECT_EQ(outcome(open_external_url(system, "https://a.b")), c.outcome);
  }
}

TEST(OpenDefaultAppsSettings, WrapsTheSystemText) {
  FakeSystem system;
  EXPECT_EQ(outcome(open_default_apps_settings(system)), "null");
  system.fail_opens(OpenFailure{false, "no settings app"});
  EXPECT_EQ(outcome(open_default_apps_settings(system)),
            "error: 无法打开系统设置: no settings app");
}

struct RelaunchRecord {
  int bubbles_closed = 0;
  int exits = 0;
  // Both hooks hold a pointer to this record, so it has to outlive the call they are passed to.
  RelaunchHooks hooks() {
    return {[this] { ++bubbles_closed; }, [this] { ++exits; }};
  }
};

TEST(RelaunchAsAdmin, DoesNothingWhenAlreadyElevated) {
  FakeSystem system;
  RelaunchRecord record;
  EXPECT_EQ(outcome(relaunch_as_admin(system, record.hooks())), "null");
  // The counts never go below zero, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(record.bubbles_closed + record.exits + system.elevated_starts(), 0);
}

TEST(RelaunchAsAdmin, ClosesBubblesThenHandsOverOrReportsTheRefusal) {
  FakeSystem system;
  system.set_elevated(false);
  RelaunchRecord accepted;
  EXPECT_EQ(outcome(relaunch_as_admin(system, accepted.hooks())), "null");
  EXPECT_EQ(accepted.bubbles_closed, 1);
  EXPECT_EQ(accepted.exits, 1);

  // The system is still not elevated, so the second call asks again and is refused. The bubbles
  // have been closed by then, but the program must not exit.
  system.refuse_elevation("cancelled");
  RelaunchRecord refused;
  EXPECT_EQ(outcome(relaunch_as_admin(system, refused.hooks())),
            "error: 未获得管理员权限（可能取消了 UAC）");
  EXPECT_EQ(refused.bubbles_closed, 1);
  EXPECT_EQ(refused.exits, 0);
}

}  // namespace
}  // namespace korrin::shell
