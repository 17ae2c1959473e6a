// korrin-cli on Windows: one program with every subcommand. It is linked statically whole, so
// there is nothing to gain from handing invoke and play to a second program as on Linux.
// Arguments are read as the system's UTF-16 command line and handed on as UTF-8; output is
// UTF-8 on the console too.
#include <windows.h>

#include <shellapi.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/subcommands.h"
#include "common/win32/wide_text.h"

int main() {
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(korrin::win32::narrow(wide[i]));
  LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  CLI::App app{korrin::cli::kCliDescription};
  korrin::cli::add_score_commands(app);
  korrin::cli::add_play_command(app);
  return korrin::cli::run_subcommand(app, count, argv.data());
}
