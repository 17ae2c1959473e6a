/*
 * Checks how the main window's place is saved to a small JSON file, read back at start and
 * corrected when the monitors no longer fit it. Restoring uses a stored place if the file is
 * usable and otherwise centres the window. Saving writes logical coordinates and skips places that
 * could not be restored sensibly. A fake window and a temporary folder stand in for the desktop.
 */
#include "shell/main_window_placement.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_window.h"
#include "temp_dir.h"

namespace korrin::shell {
namespace {

using platform::LogicalPoint;
using platform::Monitor;
using platform::fake::FakeWindow;
using platform::fake::FakeWindowHost;

const Monitor kFullHd{{0, 0}, {1920, 1080}, 1.0};
const Monitor kRightOfIt{{1920, 0}, {1920, 1080}, 1.0};

struct Fixture {
  Fixture(std::vector<Monitor> monitors, std::optional<std::size_t> primary) {
    host.set_monitors(std::move(monitors), primary);
    platform::WindowSpec window_spec;
    window_spec.label = "main";
    window_spec.inner_size = {1000, 760};
    // No test expects (3, 4), so a window that was never moved shows up as a failure.
    window_spec.position = LogicalPoint{3, 4};
    auto created = host.create(window_spec);
    window = host.fake("main");
  }
  std::filesystem::path file() const { return dir.path() / kMainWindowPositionFile; }
  platform::PhysicalPoint position() const { return *window->outer_position(); }

  testing::TempDir dir;
  FakeWindowHost host;
  std::shared_ptr<FakeWindow> window;
};

TEST(MainWindowRestore, WithoutAUsableFileCentresOnThePrimaryMonitor) {
  for (const char* content : {"", R"({"x": "10", "y": 20})"}) {
    // The primary is the second entry, so centring gives (1920 - 1000) / 2 = 460 and (1080 - 760)
    // / 2 = 160; using the first entry by mistake would give x = 2380.
    Fixture f({kRightOfIt, kFullHd}, 1);
    if (*content) testing::write_text(f.file(), content);
    restore_main_window_position(*f.window, f.host, f.dir.path());
    EXPECT_EQ(f.position().x, 460) << content;
    EXPECT_EQ(f.position().y, 160) << content;
  }
}

TEST(MainWindowRestore, CentringFallsBackToTheFirstMonitorAndRoundsTowardZero) {
  Fixture f({Monitor{{-1001, 0}, {801, 601}, 1.0}}, std::nullopt);
  f.window->place_at({5000, 5000});  // on no monitor
  // -199 / 2 and -159 / 2 truncate to -99 and -79; rounding down instead would give -1101 and -80.
  centre_main_window(*f.window, f.host);
  // -1001 + (801 - 1000) / 2 = -1001 - 99; 0 + (601 - 760) / 2 = -79
  EXPECT_EQ(f.position().x, -1100);
  EXPECT_EQ(f.position().y, -79);
}

TEST(MainWindowRestore, UsesAStoredPlaceOnAMonitor) {
  Fixture f({kFullHd}, 0);
  // A bare [x, y] pair is accepted as well, although saving writes an object with named keys.
  testing::write_text(f.file(), "[100, 80]");
  restore_main_window_position(*f.window, f.host, f.dir.path());
  EXPECT_EQ(f.position().x, 100);
  EXPECT_EQ(f.position().y, 80);
}

TEST(FitStoredPosition, PullsOffScreenPlacesBackOntoAMonitor) {
  const std::vector<LogicalRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  struct Case {
    LogicalPoint stored;
    double width;
    std::vector<LogicalRect> monitors;
    LogicalPoint expected;
  };
  for (const Case& c : {
           // Within a monitor: unchanged, fractions kept.
           Case{{100.5, 80}, 1000, two, {100.5, 80}},
           // Top edge below every monitor: onto the top of the monitor overlapped most.
           Case{{2000, 5000}, 1000, two, {2000, 0}},
           Case{{1000, 5000}, 1000, two, {920, 0}},
           // Far to the right, overlapping nothing: right edge flush on the primary.
           Case{{9000, 300}, 1000, two, {920, 0}},
           // Wider than its monitor: left edges line up.
           Case{{9000, 300}, 2500, two, {0, 0}},
           // Equal overlap: the earlier monitor wins.
           Case{{1420, -500}, 1000, two, {920, 0}},
       }) {
    // Overlap is horizontal: a window 1000 wide at x = 1000 covers 920 of the first monitor and 80
    // of the second, so it goes to the first, where 1920 - 1000 = 920 is the rightmost fit. At
    // 1420 it covers 500 of each, and the earlier one wins. The last argument is the primary, used
    // when nothing overlaps.
    const LogicalPoint got =
        fit_stored_position(c.stored, c.width, c.monitors, LogicalRect{0, 0, 1920, 1080});
    EXPECT_EQ(got.x, c.expected.x) << c.stored.x << "," << c.stored.y;
    EXPECT_EQ(got.y, c.expected.y) << c.stored.x << "," << c.stored.y;
  }
}

TEST(MainWindowSave, WritesTheLogicalPlace) {
  Fixture f({kFullHd}, 0);
  f.window->place_at({300, 151});
  // The physical place (300, 151) divided by the scale of 2 gives (150, 75.5), so the fraction
  // must survive in the file.
  f.window->set_scale(2.0);
  save_main_window_position(*f.window, f.dir.path());
  EXPECT_EQ(testing::read_text(f.file()), "{\n  \"x\": 150.0,\n  \"y\": 75.5\n}");
}

TEST(MainWindowSave, NeverOverwritesTheLastGoodPlaceWithAnImpossibleOne) {
  Fixture f({kFullHd}, 0);
  f.window->place_at({120, 80});
  save_main_window_position(*f.window, f.dir.path());
  const std::string good = testing::read_text(f.file());

  f.window->set_minimized(true);
  save_main_window_position(*f.window, f.dir.path());
  // Cleared again so that the following saves are skipped because of the place itself, not because
  // the window is minimized.
  f.window->set_minimized(false);
  f.window->place_at({-32000, -32000});
  save_main_window_position(*f.window, f.dir.path());
  f.window->place_at({25000, 10});  // within the physical limit, beyond the logical
  save_main_window_position(*f.window, f.dir.path());
  f.window->fail_reads("gone");
  save_main_window_position(*f.window, f.dir.path());

  // Comparing the whole text once covers all four skipped saves, since any one of them writing
  // would have changed it.
  EXPECT_EQ(testing::read_text(f.file()), good);
}

}  // namespace
}  // namespace korrin::shell
