/*
 * Checks that a remembered light or dark choice decides the window background at the next start.
 * The choice is stored either as a window-background file or through the
 * remember_window_background command, then read back with remembered_window_background. Both sides
 * must be given the same folder, and the command has to be registered before the harness can call
 * it.
 */
#include "shell/window_background.h"

#include <gtest/gtest.h>

#include "bridge_harness.h"
#include "temp_dir.h"

namespace korrin::shell {
namespace {

// Looks at the red channel alone, which is enough as long as dark stays below 0.5 and light does
// not.
bool is_dark(const platform::Rgb& colour) { return colour.red < 0.5; }

TEST(WindowBackground, ShowsTheRememberedAppearanceAndDarkOtherwise) {
  struct Case {
    std::optional<std::string> stored;
    bool dark;
  };
  // The cut-off "lig" expects dark, just as a missing file does, so a half-written choice cannot
  // give a light window.
  const Case cases[] = {{std::nullopt, true}, {"light", false}, {"dark", true}, {"lig", true}};
  for (const Case& c : cases) {
    testing::TempDir dir;
    if (c.stored) testing::write_text(dir.path() / "window-background", *c.stored);
    EXPECT_EQ(is_dark(remembered_window_background(dir.path())), c.dark)
        << c.stored.value_or("(none)");
  }
}

TEST(WindowBackground, TheMainPageChangesWhatTheNextStartShows) {
  testing::TempDir dir;
  const auto data_dir = dir.path() / "data";
  testing::BridgeHarness bridge;
  register_window_background_command(bridge.registry, data_dir);

  EXPECT_EQ(bridge.call("main", "remember_window_background", {{"dark", false}}).kind,
            Answer::Kind::Value);
  EXPECT_FALSE(is_dark(remembered_window_background(data_dir)));
  EXPECT_EQ(bridge.call("main", "remember_window_background", {{"dark", true}}).kind,
            Answer::Kind::Value);
  EXPECT_TRUE(is_dark(remembered_window_background(data_dir)));

  // A wrong argument or another window changes nothing.
  EXPECT_EQ(bridge.call("main", "remember_window_background", {{"dark", "light"}}).kind,
            Answer::Kind::Refused);
  // Asks for light while dark is stored, so a call let through by mistake would show in the last
  // check.
  EXPECT_EQ(bridge.call("score-editor", "remember_window_background", {{"dark", false}}).kind,
            Answer::Kind::Refused);
  EXPECT_TRUE(is_dark(remembered_window_background(data_dir)));
}

TEST(WindowBackground, AFailedWriteSaysSo) {
  testing::TempDir dir;
  const auto data_dir = dir.path() / "data";
  // A plain file at this path means nothing can be created beneath it.
  testing::write_text(data_dir, "a file where the folder should be");
  testing::BridgeHarness bridge;
  register_window_background_command(bridge.registry, data_dir);
  const Answer answer = bridge.call("main", "remember_window_background", {{"dark", false}});
  EXPECT_EQ(answer.kind, Answer::Kind::Failed);
  EXPECT_TRUE(answer.text.starts_with("无法保存窗口背景")) << answer.text;
}

}  // namespace
}  // namespace korrin::shell
