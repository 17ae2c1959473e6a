#pragma once
// Puts the program together: the objects every part shares, created once, and every module's
// commands. The desktop program and korrin-cli wire the same way; only the platform differs.
#include <filesystem>
#include <functional>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/command_registry.h"
#include "shell/event_bus.h"
#include "shell/state_registry.h"

namespace korrin::app {

struct PlatformServices {
  platform::WindowHost& windows;
  platform::System& system;
  // The game's keys and buttons, and the clock the performance plays on.
  platform::Input& input;
  platform::Clock& clock;
};

struct WiringOptions {
  std::filesystem::path data_dir;
  // Releases the single-instance claim and ends the process with code 0 (elevated relaunch).
  std::function<void()> hand_over_and_exit;
};

void wire_application(shell::StateRegistry& state, shell::CommandRegistry& commands,
                      PlatformServices platform, shell::EventBus& events, WiringOptions options);

// What closing the main window takes with it, after its place was saved: a running performance
// is asked to stop, every bubble closes and the editor is destroyed without asking its page.
// Failures are ignored.
void close_main_window_dependents(shell::StateRegistry& state, platform::WindowHost& windows,
                                  EventSink& events);

// The window manager's close of the editor: false while the editor page asks about unsaved work.
bool editor_may_close(shell::StateRegistry& state, EventSink& events);

// The last step before the platform's services go away: a performance still running stops and its
// thread ends, having released every key and button it held.
void end_performance(shell::StateRegistry& state);

// At the start of the program that presses real keys: gives back the repeat setting of the note
// keys that a run which died mid-performance left turned off.
void restore_left_note_key_repeat(shell::StateRegistry& state);

}  // namespace korrin::app
