/*
 * Creates the shared objects in the state registry and hands references to them to the modules'
 * command registrations. Objects are made in the order of their dependencies, since later ones are
 * built from earlier ones. The remaining functions serve start and shutdown: they look the same
 * objects up again, so wiring has to come first. Shutdown first asks the performance to stop and
 * later waits for its thread.
 */
#include "app/app_wiring.h"

#include <thread>

#include "app/site_services.h"
#include "app_update/update_commands.h"
#include "bubble/bubble_commands.h"
#include "client_env/client_env_command.h"
#include "client_env/this_machine.h"
#include "harmonica/current_score.h"
#include "harmonica/local_scores.h"
#include "harmonica/score_commands.h"
#include "harmonica_ingame/last_status.h"
#include "harmonica_ingame/performance_thread.h"
#include "harmonica_ingame/play_control.h"
#include "harmonica_ingame/register_commands.h"
#include "score_editor/editor_midi_commands.h"
#include "score_editor/editor_window.h"
#include "shell/app_data_dir.h"
#include "shell/permissions.h"
#include "shell/system_commands.h"
#include "shell/window_background.h"

namespace korrin::app {
namespace {

// The performance thread releases what it holds and ends on its own.
void stop_performance_and_close_bubbles(shell::StateRegistry& state) {
  // Only raises a flag and does not wait, so the performance may still be running when this
  // returns; end_performance() does the waiting.
  state.get<ingame::PlayControl>().stop_requested = true;
  state.get<bubble::BubbleWindows>().close_all();
}

}  // namespace

void wire_application(shell::StateRegistry& state, shell::CommandRegistry& commands,
                      PlatformServices platform, shell::EventBus& events, WiringOptions options) {
  // Refers to the path held by the registry, not to the options parameter, which is gone once this
  // function returns.
  const auto& data_dir = state.emplace<shell::AppDataDir>(options.data_dir).path;

  auto& current_score = state.emplace<harmonica::CurrentScore>();
  auto& local_scores = state.emplace<harmonica::LocalScoreStore>(data_dir);
  harmonica::register_score_commands(commands, current_score, local_scores);
  score_editor::register_editor_midi_commands(commands);
  // The returned function fetches online scores and goes into the performance context below, so
  // the site services are registered before it.
  auto fetch_online_score = register_site_services(state, commands);
  // Must exist before the context below, which takes shared ownership of it.
  state.emplace<ingame::PlayControl>();
  auto& note_repeat =
      state.emplace<ingame::NoteKeyRepeat>(platform.input, data_dir / ingame::kNoteKeyRepeatFile);
  auto& ingame_context = state.emplace<ingame::IngameContext>(
      ingame::IngameContext{state.shared<ingame::PlayControl>(), current_score, local_scores,
                            events, platform.input, note_repeat, platform.clock, platform.system,
                            state.emplace<ingame::PerformanceThread>(), fetch_online_score});
  // The subscription shares the record: a performance thread that ends while the state is being
  // destroyed still sends its final status.
  auto& last_status = state.emplace<ingame::LastStatus>();
  events.subscribe(
      [record = state.shared<ingame::LastStatus>()](const std::string& name, const Json& payload) {
        record->note(name, payload);
      });
  ingame::register_ingame_commands(commands, ingame_context, last_status);

  auto& bubble_state = state.emplace<bubble::BubbleState>();
  auto& bubbles = state.emplace<bubble::BubbleWindows>(platform.windows, bubble_state, data_dir);
  bubble::register_bubble_commands(commands, bubbles);

  // The window gets its way of waiting passed in; here it blocks the calling thread.
  auto& editor = state.emplace<score_editor::EditorWindow>(
      platform.windows, [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
  score_editor::register_editor_window_command(commands, editor);

  client_env::register_client_environment_command(commands, client_env::collect_this_machine);

  // An update never quits over an open editor: closing it asks about unsaved work first, and the
  // user has a minute to answer.
  app_update::register_app_update_commands(
      commands,
      {[&editor]() -> std::optional<std::string> {
         auto closed = editor.close_before_quit(std::chrono::minutes(1));
         if (closed) return std::nullopt;
         return closed.error();
       },
       [&state] { stop_performance_and_close_bubbles(state); }, options.hand_over_and_exit});

  shell::register_window_background_command(commands, data_dir);

  // The move leaves options without its exit function, so this has to stay the last use of it.
  shell::register_system_commands(commands, platform.system,
                                  shell::RelaunchHooks{[&bubbles] { bubbles.close_all(); },
                                                       std::move(options.hand_over_and_exit)});
}

// The performance and the bubbles end in either case. Only the editor can hold out: when
// ask_before_close() returns true, its page has the question and the window must be left alone.
void close_main_window_dependents(shell::StateRegistry& state, platform::WindowHost& windows,
                                  EventSink& events) {
  stop_performance_and_close_bubbles(state);
  // An editor with unsaved work asks first and closes itself; the program ends with it.
  if (state.get<score_editor::EditorWindow>().ask_before_close(events)) return;
  // The editor may not be open, in which case find() yields null and nothing is left to do.
  if (auto editor = windows.find(shell::kEditorWindow)) (void)editor->destroy();
}

bool editor_may_close(shell::StateRegistry& state, EventSink& events) {
  // Negated because a page that is asking about unsaved work means the window may not close yet.
  return !state.get<score_editor::EditorWindow>().ask_before_close(events);
}

// Unlike the stop flag set when the main window closes, this blocks until the thread has ended, so
// the input and clock it uses must still exist.
void end_performance(shell::StateRegistry& state) {
  state.get<ingame::PerformanceThread>().stop_and_join();
}

void restore_left_note_key_repeat(shell::StateRegistry& state) {
  state.get<ingame::NoteKeyRepeat>().restore_left_over();
}

}  // namespace korrin::app
