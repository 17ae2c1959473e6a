// Every command of the catalogue, called from each kind of window, is dispatched or refused as
// the access table grants it.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "bridge_harness.h"
#include "shell/command_catalogue.h"

namespace korrin::shell {
namespace {

// What the score editor may call, written out here rather than read from the catalogue. A command
// added, renamed or dropped there therefore fails the tests below until these lists agree.
const std::set<std::string> kHarmonicaSet = {
    "play_harmonica",
    "preview_harmonica",
    "preview_harmonica_cached",
    "harmonica_score_notes",
    "harmonica_score_notes_cached",
    "harmonica_peek_cached_song_id",
    "harmonica_has_cached_midi",
    "harmonica_analyze_midi",
    "harmonica_editor_import_midi",
    "harmonica_editor_export_midi",
    "harmonica_save_local_midi",
    "harmonica_read_local_midi",
    "harmonica_export_processed_midi",
    "harmonica_delete_local_midi",
    "harmonica_score_notes_local",
    "preview_harmonica_local",
    "start_harmonica_ingame",
    "start_harmonica_ingame_cached",
    "start_harmonica_ingame_local",
    "set_harmonica_play_speed",
    "stop_harmonica_ingame",
    "is_running_as_admin",
    "relaunch_as_admin",
    "score_editor_report_changes",
};
const std::set<std::string> kBubbleSet = {"create_bubble_window", "close_bubble_window",
                                          "remember_bubble_position"};
// The bubble asks for the status it missed while its window was being made.
const std::set<std::string> kStatusSet = {"harmonica_ingame_status"};
// Expected to run from the "main" window and to be refused for every other label in the matrix.
const std::set<std::string> kMainOnly = {
    "download_app_update",
    "launch_app_update",
    "remember_window_background",
    "client_environment",
    "cache_daily_pwd_images",
    "open_external_url",
    "open_default_apps_settings",
    "create_score_editor_window",
    "site_http",
    "site_http_multipart",
    "desk_token_get",
    "desk_token_set",
    "desk_token_clear",
};

// The union of the four lists. It is both the expected catalogue and the grant of the "main"
// window, so a new command has to be put in one of the lists to be covered.
std::set<std::string> all_commands() {
  std::set<std::string> all = kHarmonicaSet;
  all.insert(kBubbleSet.begin(), kBubbleSet.end());
  all.insert(kStatusSet.begin(), kStatusSet.end());
  all.insert(kMainOnly.begin(), kMainOnly.end());
  return all;
}

std::set<std::string> bubble_commands() {
  std::set<std::string> granted = kBubbleSet;
  granted.insert(kStatusSet.begin(), kStatusSet.end());
  return granted;
}

// The sets must be equal, so a command missing from the catalogue fails just as an unexpected one
// does.
TEST(PermissionMatrix, CatalogueHoldsExactlyTheProgramsCommands) {
  std::set<std::string> names;
  for (const CatalogueEntry& entry : command_catalogue()) names.insert(std::string(entry.name));
  EXPECT_EQ(names, all_commands());
}

struct WindowCase {
  std::string label;
  std::set<std::string> allowed;
};

class PermissionMatrixTest : public ::testing::TestWithParam<WindowCase> {};

// Registers a stub for every command, calls each one under the window's label, and then compares
// what ran with what was granted. The answers alone would not show a command that was refused to
// the caller but ran all the same.
TEST_P(PermissionMatrixTest, EachCommandIsDispatchedOnlyWhereGranted) {
  testing::BridgeHarness bridge;
  // A multiset keeps repeats, so a command that ran twice for one call makes the final comparison
  // fail.
  std::multiset<std::string> ran;
  std::mutex ran_mutex;
  for (const std::string& name : all_commands()) {
    // The name is copied into both lambdas because the set being looped over is a temporary that
    // is gone before the first call. The references to ran and its mutex stay valid for the whole
    // test.
    bridge.registry.add(name, [&, name](ArgReader&) -> CommandRun {
      return [&, name](const CallContext& context) -> Result<Json> {
        std::lock_guard lock(ran_mutex);
        ran.insert(name);
        return Json(context.caller);
      };
    });
  }
  const WindowCase& window = GetParam();
  for (const std::string& name : all_commands()) {
    const Answer answer = bridge.call(window.label, name);
    if (window.allowed.contains(name)) {
      EXPECT_EQ(answer.kind, Answer::Kind::Value) << name << ": " << answer.text;
      // The stub returns context.caller, so this also checks that the command was told the right
      // window.
      EXPECT_EQ(answer.value, Json(window.label)) << name;
    } else {
      EXPECT_EQ(answer.kind, Answer::Kind::Refused) << name;
      EXPECT_EQ(answer.text,
                "command " + name + " not allowed for window \"" + window.label + "\"");
    }
  }
  // Commands may still be finishing on the workers, and ran is read below without its lock, so the
  // wait has to come first.
  bridge.workers.wait();
  EXPECT_EQ(ran, std::multiset<std::string>(window.allowed.begin(), window.allowed.end()));
}

// Two different bubble labels get the same grant, while "bubble" without a suffix gets none.
// "Main" shows that case matters, and "score-editor-2" that a longer label does not inherit the
// grant of its beginning.
INSTANTIATE_TEST_SUITE_P(Windows, PermissionMatrixTest,
                         ::testing::Values(WindowCase{"main", all_commands()},
                                           WindowCase{"score-editor", kHarmonicaSet},
                                           WindowCase{"bubble-harmonica", bubble_commands()},
                                           WindowCase{"bubble-demo", bubble_commands()},
                                           // Labels that only resemble granted ones get nothing.
                                           WindowCase{"bubble", {}}, WindowCase{"Main", {}},
                                           WindowCase{"score-editor-2", {}}, WindowCase{"", {}}),
                         [](const ::testing::TestParamInfo<WindowCase>& param_info) {
                           const std::string& label = param_info.param.label;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and no empty name, so "score-editor" becomes score_editor and
                           // the empty label becomes "empty".
                           std::string name = label.empty() ? "empty" : label;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(Dispatch, UnknownAndUnregisteredCommandsAreRefusedAsNotFound) {
  testing::BridgeHarness bridge;
  // The second name is in the catalogue and open to "main", but nothing is registered on this
  // bridge, so it passes the access table and still ends as not found.
  for (const std::string name : {"no_such_command", "harmonica_analyze_midi", ""}) {
    const Answer answer = bridge.call("main", name);
    EXPECT_EQ(answer.kind, Answer::Kind::Refused);
    EXPECT_EQ(answer.text, "command " + name + " not found");
  }
}

TEST(Dispatch, RegisteringOutsideTheCatalogueOrTwiceIsRejected) {
  CommandRegistry registry;
  // The stub hands back an empty CommandRun, which is fine here because only add is exercised and
  // nothing is ever run.
  auto stub = [](ArgReader&) -> CommandRun { return {}; };
  EXPECT_THROW(registry.add("made_up_command", stub), std::logic_error);
  registry.add("stop_harmonica_ingame", stub);
  EXPECT_THROW(registry.add("stop_harmonica_ingame", stub), std::logic_error);
}

}  // namespace
}  // namespace korrin::shell
