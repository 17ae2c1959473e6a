#include "app/app_wiring.h"

#include <gtest/gtest.h>


#include "harmonica_ingame/play_control.h"
#include "platform/fake/fake_input.h"
#include "platform/fake/fake_input_clock.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_window.h"
#include "shell/command_catalogue.h"
#include "shell/event_bus.h"
#include "temp_dir.h"

namespace korrin::app {
namespace {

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

TEST(AppWiring, RegistersEveryCommand) {
  WiredApp app;
  for (const shell::CatalogueEntry& entry : shell::command_catalogue()) {
    EXPECT_NE(app.commands.find(std::string(entry.name)), nullptr) << entry.name;
  }
}

TEST(AppWiring, ClosingTheMainWindowStopsThePerformanceAndClosesTheOthers) {
  WiredApp app;
  for (const char* label : {"main", "bubble-demo", "bubble-harmonica", "score-editor"}) {
    platform::WindowSpec window_spec;
    window_spec.label = label;
    ASSERT_TRUE(app.windows.create(window_spec).ok());
  }
  close_main_window_dependents(app.state, app.windows);
  EXPECT_TRUE(app.state.get<ingame::PlayControl>().stop_requested);
  ASSERT_EQ(app.windows.windows().size(), 1u);
  EXPECT_EQ(app.windows.windows().front()->label(), "main");
}

}  // namespace
}  // namespace korrin::app
