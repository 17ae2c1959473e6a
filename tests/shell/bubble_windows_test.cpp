/*
 * Drives BubbleWindows against a fake window host and a temporary folder, so creating, placing,
 * remembering and closing bubbles is checked without a desktop. The fixture owns the BubbleState,
 * which holds the open bubbles, the remember flags and the positions, so tests can inspect it
 * after each command. Positions also go to a JSON file in the folder, and a second BubbleWindows
 * with a fresh state over the same folder plays the part of a restart.
 */
#include "bubble/bubble_windows.h"

#include <gtest/gtest.h>

#include "bubble/bubble_id.h"
#include "platform/fake/fake_window.h"
#include "temp_dir.h"

namespace korrin::bubble {
namespace {

using platform::LogicalPoint;
using platform::Monitor;
using platform::fake::FakeWindowHost;

const Monitor kWide{{0, 0}, {2560, 1440}, 1.0};

// Starts with a main window at (100, 50) that is 1000 wide, because default bubble places are
// worked out from it: a stacked bubble lands at x = 100 + 1000 + 12 = 1112.
struct Fixture {
  explicit Fixture(std::vector<Monitor> monitors = {kWide}) {
    host.set_monitors(std::move(monitors), 0);
    platform::WindowSpec main;
    main.label = "main";
    main.inner_size = {1000, 760};
    main.position = LogicalPoint{100, 50};
    (void)host.create(main);
  }
  BubbleWindows bubbles() { return BubbleWindows(host, state, dir.path()); }
  std::filesystem::path file() const { return dir.path() / kBubblePositionsFile; }
  // Dereferences the window and its position unchecked, so the bubble must be open and its
  // position readable.
  platform::PhysicalPoint position(const std::string& id) {
    return *host.fake(bubble_label(id))->outer_position();
  }

  shell::testing::TempDir dir;
  FakeWindowHost host;
  BubbleState state;
};

BubbleRequest request(std::string id) {
  BubbleRequest r;
  r.id = std::move(id);
  return r;
}

TEST(BubbleId, AcceptsLowerCaseLettersDigitsAndHyphensUpTo32Bytes) {
  struct Case {
    std::string id;
    std::string error;
  };
  for (const Case& c :
       {Case{"harmonica", ""}, Case{"daily-pwd", ""}, Case{std::string(32, 'a'), ""},
        Case{"Harmonica", kBubbleIdCharacters}, Case{"a_b", kBubbleIdCharacters},
        Case{"a/b", kBubbleIdCharacters}, Case{"泡", kBubbleIdCharacters},
        Case{std::string(33, 'a'), kInvalidBubbleId}, Case{"", kInvalidBubbleId}}) {
    // The two messages separate the causes: a disallowed character gives kBubbleIdCharacters,
    // while a length of 0 or 33 gives kInvalidBubbleId.
    const Status status = check_bubble_id(c.id);
    EXPECT_EQ(status.ok() ? "" : status.error(), c.error) << c.id;
  }
}

TEST(BubbleId, HashesBytesTimes33InUnsigned32Bits) {
  EXPECT_EQ(bubble_id_hash("a"), 97u);
  // The running value is multiplied by 33 before the next byte is added, so "ab" gives 97 * 33 +
  // 98 = 3299. Eight z's add up to 5361932857040, which leaves 1813671632 modulo 2^32.
  EXPECT_EQ(bubble_id_hash("ab"), 97u * 33 + 98);
  // Overflows wrap: 33^7 alone exceeds 2^32.
  EXPECT_EQ(bubble_id_hash("zzzzzzzz"), 1813671632u);
}

TEST(BubbleWindows, BadIdsFailEveryCommandAndCreateNothing) {
  Fixture f;
  auto bubbles = f.bubbles();
  EXPECT_EQ(bubbles.create(request("Harmonica")).error(), kBubbleIdCharacters);
  EXPECT_EQ(bubbles.close(std::string(33, 'a')).error(), kInvalidBubbleId);
  EXPECT_EQ(bubbles.remember("").error(), kInvalidBubbleId);
  // The one window is the fixture's main window: a bad id has to be refused before a window or the
  // positions file is touched.
  EXPECT_EQ(f.host.windows().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(f.file()));
}

TEST(BubbleWindows, HarmonicaBubbleGoesToItsDefaultPlaceEvenWhenAlreadyOpen) {
  Fixture f;
  auto bubbles = f.bubbles();
  BubbleRequest harmonica = request("harmonica");
  harmonica.width = 252;
  harmonica.height = 92;
  harmonica.remember_position = false;
  ASSERT_TRUE(bubbles.create(harmonica).ok());
  EXPECT_EQ(f.position("harmonica").x, 1840);
  EXPECT_EQ(f.position("harmonica").y, 10);

  const auto window = f.host.fake("bubble-harmonica");
  // Moves the bubble away so that the second create has something to undo: it must keep the same
  // window yet put it back at the default place.
  window->place_at({400, 400});
  ASSERT_TRUE(bubbles.create(harmonica).ok());
  EXPECT_EQ(f.host.fake("bubble-harmonica"), window) << "no new window without reload";
  EXPECT_EQ(f.position("harmonica").x, 1840);
}

TEST(BubbleWindows, OtherIdsStackRightOfTheMainWindowByTheirHash) {
  Fixture f;
  auto bubbles = f.bubbles();
  // "demo" and "b" hash into different rows.
  const auto slot = [](const char* id) { return static_cast<int>(bubble_id_hash(id) % 4); };
  // 33 leaves 1 modulo 4, so the row is the byte sum modulo 4: "demo" sums to 421 and gets row 1,
  // "b" is 98 and gets row 2. With equal rows the 72-pixel step below would go untested.
  ASSERT_NE(slot("demo"), slot("b"));
  ASSERT_TRUE(bubbles.create(request("demo")).ok());
  ASSERT_TRUE(bubbles.create(request("b")).ok());
  EXPECT_EQ(f.position("demo").x, 100 + 1000 + 12);
  EXPECT_EQ(f.position("b").x, 100 + 1000 + 12);
  EXPECT_EQ(f.position("b").y - f.position("demo").y, 72 * (slot("b") - slot("demo")));
}

TEST(BubbleWindows, PageAndScriptsFollowTheNormalisedSkinAndTheme) {
  Fixture f;
  auto bubbles = f.bubbles();
  BubbleRequest r = request("demo");
  // Skin names are lower-cased for the page address, and an unknown one such as "neon" becomes
  // default. The dark flag beats the theme text: "Light" with dark = true still stores 'dark'.
  r.skin = "RAINBOW";
  r.theme = "Light";
  r.dark = true;
  ASSERT_TRUE(bubbles.create(r).ok());
  const platform::WindowSpec& window_spec = f.host.fake("bubble-demo")->window_spec();
  EXPECT_EQ(window_spec.page, "/bubble.html#demo/rainbow");
  EXPECT_EQ(window_spec.title, "悬浮窗");
  ASSERT_EQ(window_spec.init_scripts.size(), 2u);
  EXPECT_EQ(window_spec.init_scripts[1],
            "try { localStorage.setItem('theme', 'dark'); } catch (e) {}\n"
            "document.documentElement.classList.toggle('dark', true);");
  EXPECT_FALSE(window_spec.focused);
  EXPECT_TRUE(window_spec.always_on_top);
  EXPECT_TRUE(window_spec.skip_taskbar);

  r.id = "other";
  r.skin = "neon";
  ASSERT_TRUE(bubbles.create(r).ok());
  EXPECT_EQ(f.host.fake("bubble-other")->window_spec().page, "/bubble.html#other/default");
}

TEST(BubbleWindows, RemembersFittedPlacesAcrossRestartsAndSkipsImpossibleOnes) {
  Fixture f;
  {
    auto bubbles = f.bubbles();
    ASSERT_TRUE(bubbles.create(request("demo")).ok());
    // Dragged half off the right edge: stored at the nearest place fully on the monitor.
    f.host.fake("bubble-demo")->place_at({2500, 700});
    ASSERT_TRUE(bubbles.remember("demo").ok());
    // Impossible or unreadable places keep what was stored.
    f.host.fake("bubble-demo")->place_at({50000, 10});
    // An impossible place is not an error: remember succeeds and simply leaves the stored entry
    // alone. Closing likewise succeeds although the position cannot be read.
    ASSERT_TRUE(bubbles.remember("demo").ok());
    f.host.fake("bubble-demo")->fail_reads("unreadable");
    ASSERT_TRUE(bubbles.close("demo").ok());
  }
  // x is 2560 - 136 = 2424, the monitor's right edge less the bubble's width, and y stays 700
  // because only the horizontal overhang needed correcting.
  EXPECT_EQ(shell::testing::read_text(f.file()),
            "{\n  \"demo\": {\n    \"x\": 2424.0,\n    \"y\": 700.0\n  }\n}");

  // This state has no positions in memory, so the place expected below can only come from the
  // file.
  BubbleState fresh_state;
  BubbleWindows restarted(f.host, fresh_state, f.dir.path());
  ASSERT_TRUE(restarted.create(request("demo")).ok());
  EXPECT_EQ(f.position("demo").x, 2424);
  EXPECT_EQ(f.position("demo").y, 700);
}

TEST(BubbleWindows, AMalformedPositionsFileReadsAsEmptyAndIsReplacedOnSave) {
  Fixture f;
  // The string "1" where a number belongs makes the file count as empty, so even the valid y is
  // not used.
  shell::testing::write_text(f.file(), R"({"demo": {"x": "1", "y": 2}})");
  auto bubbles = f.bubbles();
  ASSERT_TRUE(bubbles.create(request("demo")).ok());
  EXPECT_EQ(f.position("demo").x, 1112) << "default place, not the stored one";
  ASSERT_TRUE(bubbles.remember("demo").ok());
  EXPECT_TRUE(shell::read_positions_file(shell::testing::read_text(f.file())));
}

TEST(BubbleWindows, FailuresCarryTheSystemText) {
  Fixture f;
  auto bubbles = f.bubbles();
  f.host.fail_next_create("no display");
  BubbleRequest r = request("demo");
  r.remember_position = false;
  EXPECT_EQ(bubbles.create(r).error(), "创建悬浮窗失败: no display");
  // The remember flag is recorded even though creation failed, but the bubble is not listed as
  // open.
  EXPECT_EQ(f.state.remember.at("demo"), false);
  EXPECT_TRUE(f.state.open.empty());

  ASSERT_TRUE(bubbles.create(request("demo")).ok());
  f.host.fake("bubble-demo")->fail_close("busy");
  EXPECT_EQ(bubbles.close("demo").error(), "关闭悬浮窗失败: busy");
  // Closing a bubble that is not open succeeds, so callers need not check first.
  EXPECT_TRUE(bubbles.close("never-opened").ok());
}

TEST(BubbleWindows, CloseAllDestroysEveryBubbleAndKeepsOtherWindows) {
  Fixture f;
  auto bubbles = f.bubbles();
  ASSERT_TRUE(bubbles.create(request("demo")).ok());
  ASSERT_TRUE(bubbles.create(request("harmonica")).ok());
  bubbles.close_all();
  EXPECT_EQ(f.host.windows().size(), 1u);
  EXPECT_TRUE(f.host.find("main"));
  EXPECT_TRUE(f.state.open.empty());
  // Places outlive their windows: both remain in the state and the file exists, while the open
  // list is empty and main is untouched.
  EXPECT_EQ(f.state.positions.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(f.file()));
}

}  // namespace
}  // namespace korrin::bubble
