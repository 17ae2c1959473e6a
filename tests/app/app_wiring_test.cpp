/*
 * Checks the application as it is wired together, with fake windows, system, input and clock in
 * place of the real platform. Each test builds its own WiredApp, whose constructor fills the
 * command and state registries, and then works through commands, events or the window-closing
 * functions. The event bus links these parts: what is sent on it becomes the answer of the status
 * command, and requests to close the editor are observed on it.
 */
#include "app/app_wiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harmonica_ingame/play_control.h"
#include "platform/fake/fake_input.h"
#include "platform/fake/fake_input_clock.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_window.h"
#include "score_editor/editor_window.h"
#include "shell/arg_reader.h"
#include "shell/command_catalogue.h"
#include "shell/event_bus.h"
#include "temp_dir.h"

namespace korrin::app {
namespace {

// The members are initialised in the order they are declared, before the constructor body wires
// them. clock has to stay above input, which is built from it.
struct WiredApp {
  WiredApp() {
    wire_application(state, commands, {windows, system, input, clock}, events, {dir.path(), [] {}});
  }
  shell::testing::TempDir dir;
  platform::fake::FakeWindowHost windows;
  platform::fake::FakeSystem system;
  platform::fake::VirtualClock clock;
  platform::fake::FakeInput input{clock};
  shell::EventBus events;
  shell::StateRegistry state;
  shell::CommandRegistry commands;
};

// Goes from the catalogue to the registry, so it finds a listed command without a handler, but not
// a handler that the catalogue lacks.
TEST(AppWiring, RegistersEveryCommand) {
  WiredApp app;
  for (const shell::CatalogueEntry& entry : shell::command_catalogue()) {
    EXPECT_NE(app.commands.find(std::string(entry.name)), nullptr) << entry.name;
  }
}

// Runs a command in its two stages: the handler takes the arguments and returns a run, which is
// then executed with the caller and the bus. The name must be registered, since the result of find
// is dereferenced. A failed command is recorded as a test failure and gives null.
Json call(WiredApp& app, const std::string& name, const std::string& caller) {
  const Json args = Json::object();
  shell::ArgReader reader(args);
  shell::CommandRun run = (*app.commands.find(name))(reader);
  Result<Json> answer = run(shell::CallContext{caller, app.events});
  EXPECT_TRUE(answer.ok());
  return answer.ok() ? *answer : Json();
}

// A bubble drawn after the start's statuses went out asks for the last one: whoever sent it, and
// only a status counts.
TEST(AppWiring, TheLastStatusSentIsTheAnswerOfTheStatusCommand) {
  WiredApp app;
  EXPECT_TRUE(call(app, "harmonica_ingame_status", "bubble-harmonica").is_null());

  const Json loading = {{"phase", "fetching"}, {"message", "正在加载曲谱"}};
  ASSERT_TRUE(app.events.publish("harmonica-ingame", loading).ok());
  EXPECT_EQ(call(app, "harmonica_ingame_status", "bubble-harmonica"), loading);

  const Json waiting = {{"phase", "waiting"}, {"message", "按 F5 开始播放"}, {"play_key", "F5"}};
  app.events.emit("harmonica-ingame", waiting);
  // An object with a phase of "warming", a plain string and null all arrive under the status
  // event's name, yet none may replace the waiting status.
  for (const Json& ignored : {Json{{"phase", "warming"}}, Json("waiting"), Json(nullptr)})
    app.events.emit("harmonica-ingame", ignored);
  app.events.emit("harmonica-speed", Json{{"speed", 1.1}});
  EXPECT_EQ(call(app, "harmonica_ingame_status", "main"), waiting);
}

TEST(AppWiring, ClosingTheMainWindowStopsThePerformanceAndClosesTheOthers) {
  WiredApp app;
  for (const char* label : {"main", "bubble-demo", "bubble-harmonica", "score-editor"}) {
    platform::WindowSpec window_spec;
    window_spec.label = label;
    ASSERT_TRUE(app.windows.create(window_spec).ok());
  }
  // The main window is left open by this call; the other three are closed.
  close_main_window_dependents(app.state, app.windows, app.events);
  EXPECT_TRUE(app.state.get<ingame::PlayControl>().stop_requested);
  ASSERT_EQ(app.windows.windows().size(), 1u);
  EXPECT_EQ(app.windows.windows().front()->label(), "main");
}

TEST(AppWiring, AnEditorWithUnsavedWorkAsksInsteadOfClosingWithTheMainWindow) {
  WiredApp app;
  for (const char* label : {"main", "score-editor"}) {
    platform::WindowSpec window_spec;
    window_spec.label = label;
    ASSERT_TRUE(app.windows.create(window_spec).ok());
  }
  std::vector<std::string> events;
  // Subscribed after the windows were created, so the list holds just what the closing attempts
  // below send.
  app.events.subscribe([&events](const std::string& name, const Json&) { events.push_back(name); });
  app.state.get<score_editor::EditorWindow>().report_changes(true);
  EXPECT_FALSE(editor_may_close(app.state, app.events));
  close_main_window_dependents(app.state, app.windows, app.events);
  EXPECT_NE(app.windows.find("score-editor"), nullptr);
  // Asking has a side effect: editor_may_close sends one request when it refuses, and
  // close_main_window_dependents sends another.
  EXPECT_EQ(events, (std::vector<std::string>{"score-editor-close-requested",
                                              "score-editor-close-requested"}));

  app.state.get<score_editor::EditorWindow>().report_changes(false);
  EXPECT_TRUE(editor_may_close(app.state, app.events));
  close_main_window_dependents(app.state, app.windows, app.events);
  EXPECT_EQ(app.windows.find("score-editor"), nullptr);
  // Still the two earlier requests: without unsaved changes the editor closes and nothing is
  // asked.
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace korrin::app
