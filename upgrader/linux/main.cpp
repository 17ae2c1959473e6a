// upgrader for Linux: started by korrin-tool-app with the update's options.
#include "core/sequence.h"
#include "linux/linux_platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  upgrader::LinuxPlatform platform(upgrader::LinuxPlatform::default_record_file());
  return upgrader::run_upgrader(args, platform);
}
