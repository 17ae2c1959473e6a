// korrin-cli: the score pipeline, the command bridge and the performance without windows.
#include <CLI/CLI.hpp>

#include "cli/cli_io.h"
#include "cli/subcommands.h"

int main(int argc, char** argv) {
  CLI::App app{korrin::cli::kCliDescription};
  korrin::cli::add_score_commands(app);
  korrin::cli::add_desktop_handover(app, argv);
  return korrin::cli::run_subcommand(app, argc, argv);
}
