#pragma once
#include <CLI/CLI.hpp>

namespace korrin::cli {

// extract, notes, analyze, preview, schedule, export, editor-import, editor-export
void add_score_commands(CLI::App& app);
// invoke: one command of the page bridge, windowless
void add_invoke_command(CLI::App& app);
// play: a performance into the focused window, or a dry run that prints its inputs
void add_play_command(CLI::App& app);

}  // namespace korrin::cli
