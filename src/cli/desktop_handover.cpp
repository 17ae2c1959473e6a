// invoke and play are run by korrin-cli-desktop, so that korrin-cli itself maps no HTTP, TLS,
// secret-store or X11 library: the score commands start in a fraction of the time.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/cli_io.h"
#include "cli/subcommands.h"
#include "platform/executable_dir.h"

namespace korrin::cli {
namespace {

constexpr const char* kDesktopProgram = "korrin-cli-desktop";

// Replaces this process with korrin-cli-desktop on the same arguments (argv[0] included, so its
// help names korrin-cli); returns only when that program cannot be started.
void hand_over(char** argv) {
  const std::string program = (platform::executable_dir() / kDesktopProgram).string();
  execv(program.c_str(), argv);
  fail("korrin-cli: cannot start " + program + ": " + std::strerror(errno));
}

}  // namespace

void add_desktop_handover(CLI::App& app, char** argv) {
  for (const auto& [name, help] :
       {std::pair{"invoke", kInvokeHelp}, std::pair{"play", kPlayHelp}}) {
    CLI::App* command = app.add_subcommand(name, help);
    // Everything after the name, --help included, is the other program's to read.
    command->set_help_flag();
    command->prefix_command();
    command->callback([argv] { hand_over(argv); });
  }
}

}  // namespace korrin::cli
