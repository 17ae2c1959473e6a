// Opening links with the desktop's default handler, on a desktop of the test's own making:
// one whose only web handler is a program that records the address it was given.
#include "platform/linux/gio_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "shell/system_commands.h"
#include "temp_dir.h"

namespace korrin::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// GIO reads the desktop's handlers from these folders; pointing them at a temporary folder
// gives the test a desktop of its own.
void use_desktop(const fs::path& root) {
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    setenv(variable, (root / variable).c_str(), 1);
  }
  setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
}

TEST(GioSystem, OpensLinksWithTheDefaultHandlerOrReportsThatThereIsNone) {
  shell::testing::TempDir dir;
  use_desktop(dir.path());
  // The desktop's only web handler is a "browser" that writes the address it gets into a file,
  // and it handles https only.
  const fs::path opened = dir.path() / "opened.txt";
  const fs::path applications = dir.path() / "XDG_DATA_HOME" / "applications";
  fs::create_directories(applications);
  shell::testing::write_text(applications / "recorder.desktop",
                             "[Desktop Entry]\nType=Application\nName=Recorder\n"
                             "Exec=sh -c 'printf %s \"$1\" > " +
                                 opened.string() +
                                 "' sh %u\n"
                                 "MimeType=x-scheme-handler/https;\n");
  fs::create_directories(dir.path() / "XDG_CONFIG_HOME");
  shell::testing::write_text(dir.path() / "XDG_CONFIG_HOME" / "mimeapps.list",
                             "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n");
  GioSystem system;

  EXPECT_EQ(shell::open_external_url(system, "http://example.org").error(), "NO_DEFAULT_BROWSER");
  ASSERT_TRUE(shell::open_external_url(system, " https://example.org/a ").ok());
  // The handler runs in a process of its own; wait until it has written.
  for (int i = 0; i < 500 && shell::testing::read_text(opened).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(shell::testing::read_text(opened), "https://example.org/a");
}

}  // namespace
}  // namespace korrin::platform::linux_desktop
