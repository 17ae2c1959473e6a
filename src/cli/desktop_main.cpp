// korrin-cli-desktop: the subcommands of korrin-cli that need the program's whole wiring,
// started by korrin-cli with its own command line, so help and errors read as korrin-cli's.
#include <CLI/CLI.hpp>

#include "cli/cli_io.h"
#include "cli/subcommands.h"

int main(int argc, char** argv) {
  CLI::App app{korrin::cli::kCliDescription};
  korrin::cli::add_invoke_command(app);
  korrin::cli::add_play_command(app);
  return korrin::cli::run_subcommand(app, argc, argv);
}
