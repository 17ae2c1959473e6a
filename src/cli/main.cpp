// korrin-cli: the score pipeline, the command bridge and the performance without windows.
#include <CLI/CLI.hpp>

#include "cli/cli_io.h"
#include "cli/subcommands.h"

int main(int argc, char** argv) {
  CLI::App app{"korrin-cli: score pipeline, command bridge and performance without windows"};
  app.require_subcommand(1);
  korrin::cli::add_score_commands(app);
  korrin::cli::add_invoke_command(app);
  korrin::cli::add_play_command(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return korrin::cli::kExitUsage;
  }
  return korrin::cli::exit_code();
}
