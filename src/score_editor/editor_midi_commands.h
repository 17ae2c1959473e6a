#pragma once
// The score editor's two MIDI commands for the pages.
#include "shell/command_registry.h"

namespace korrin::score_editor {

void register_editor_midi_commands(shell::CommandRegistry& registry);

}  // namespace korrin::score_editor
