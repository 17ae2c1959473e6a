#pragma once
#include <CLI/CLI.hpp>

namespace korrin::cli {

inline constexpr const char* kCliDescription =
    "korrin-cli: score pipeline, command bridge and performance without windows";
inline constexpr const char* kInvokeHelp =
    "Call one command of the page bridge as a window would (windowless)";
inline constexpr const char* kPlayHelp = "perform a score into the focused window";

// extract, notes, tracks, analyze, preview, schedule, suggest, export, editor-import,
// editor-export
void add_score_commands(CLI::App& app);
// invoke: one command of the page bridge, windowless
void add_invoke_command(CLI::App& app);
// play: a performance into the focused window, or a dry run that prints its inputs
void add_play_command(CLI::App& app);
// invoke and play as korrin-cli lists them: chosen, they hand the whole command line over to
// korrin-cli-desktop, which runs them with the same output and exit code.
void add_desktop_handover(CLI::App& app, char** argv);

}  // namespace korrin::cli
