/*
 * Builds the long-lived bubble and editor objects inside the state registry and registers commands
 * that work on them. The objects are passed on by reference, and the relaunch hook captures one,
 * so the state registry has to keep them alive for as long as a command can run.
 */
#include "shell/app_wiring.h"

#include <thread>

#include "bubble/bubble_commands.h"
#include "score_editor/editor_window.h"
#include "shell/app_data_dir.h"
#include "shell/permissions.h"
#include "shell/system_commands.h"

namespace korrin::shell {

void wire_application(StateRegistry& state, CommandRegistry& commands, PlatformServices platform,
                      EventSink& /*events*/, WiringOptions options) {
  const auto& data_dir = state.emplace<AppDataDir>(options.data_dir).path;

  auto& bubble_state = state.emplace<bubble::BubbleState>();
  auto& bubbles = state.emplace<bubble::BubbleWindows>(platform.windows, bubble_state, data_dir);
  bubble::register_bubble_commands(commands, bubbles);

  auto& editor = state.emplace<score_editor::EditorWindow>(
      platform.windows, [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
  score_editor::register_editor_window_command(commands, editor);

  register_system_commands(
      commands, platform.system,
      RelaunchHooks{[&bubbles] { bubbles.close_all(); }, std::move(options.hand_over_and_exit)});
}

void close_main_window_dependents(StateRegistry& state, platform::WindowHost& windows) {
  state.get<bubble::BubbleWindows>().close_all();
  // Destroys the window without going through EditorWindow::ask_before_close, so a caller that
  // wants the unsaved-changes question must have it answered first.
  if (auto editor = windows.find(kEditorWindow)) (void)editor->destroy();
}

}  // namespace korrin::shell
