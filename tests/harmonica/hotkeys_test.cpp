/*
 * Checks how hotkey settings are read and completed. parse_hotkeys() turns a JSON object or array
 * into codes with optional labels, and validate_hotkeys() checks the codes and fills in missing
 * labels. The four codes come as play, stop, slower, faster; the labels skip stop.
 */
#include "harmonica_ingame/hotkeys.h"

#include <gtest/gtest.h>

namespace korrin::ingame {
namespace {

TEST(Hotkeys, AbsentGivesTheDefaults) {
  auto s = validate_hotkeys(std::nullopt);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(*s, (HotkeySettings{119, 120, 117, 118, "F8", "F6", "F7"}));
}

TEST(Hotkeys, CodesMustBeInRangeAndDistinct) {
  const std::pair<HarmonicaHotkeys, const char*> cases[] = {
      {{119, 119, 117, 118, {}, {}, {}}, "快捷键不能重复"},
      {{119, 120, 117, 255, {}, {}, {}}, "快捷键无效"},
      {{119, 120, 7, 118, {}, {}, {}}, "快捷键无效"},
      {{-1, 120, 117, 118, {}, {}, {}}, "快捷键无效"},
      {{8, 254, 117, 8, {}, {}, {}}, "快捷键不能重复"},
  };
  // Both ends of the range, 8 and 254, are valid: the last case fails for its repeated 8, not for
  // its values.
  for (const auto& [h, text] : cases) EXPECT_EQ(validate_hotkeys(h).error(), text);
  EXPECT_TRUE(validate_hotkeys(HarmonicaHotkeys{8, 254, 9, 10, {}, {}, {}}).ok());
}

TEST(Hotkeys, BlankLabelsFallBackAndOthersAreKeptAsGiven) {
  // The third label is an ideographic space and a no-break space, so blank covers more than ASCII.
  HarmonicaHotkeys h{81, 87, 69, 82, "   ", " Q ", "\u3000\u00a0"};
  auto s = validate_hotkeys(h).value();
  EXPECT_EQ(s.play_label, "F8");
  EXPECT_EQ(s.slower_label, " Q ");
  EXPECT_EQ(s.faster_label, "F7");
  EXPECT_EQ(s.play_vk, 81u);
}

TEST(Hotkeys, ParsesObjectsAndSevenValueArrays) {
  auto from_object = parse_hotkeys(Json::parse(
      R"({"play":112,"stop":113,"slower":114,"faster":115,"playLabel":"P","slowerLabel":null})"));
  ASSERT_TRUE(from_object.ok()) << from_object.error();
  EXPECT_EQ(from_object->play, 112);
  EXPECT_EQ(from_object->play_label, "P");
  EXPECT_FALSE(from_object->slower_label);

  auto from_array = parse_hotkeys(Json::parse(R"([112,113,114,115,null,"S","F"])"));
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(from_array->faster, 115);
  EXPECT_EQ(from_array->faster_label, "F");

  // 4294967296 is 2^32 and would turn into 0 if cut to 32 bits. In the last array a number stands
  // where a label belongs.
  for (const char* bad : {R"([1,2,3])", R"({"play":1,"stop":2,"slower":3})",
                          R"({"play":1.5,"stop":2,"slower":3,"faster":4})",
                          R"({"play":4294967296,"stop":2,"slower":3,"faster":4})", R"("F8")",
                          R"([1,2,3,4,5,null,null])"})
    EXPECT_FALSE(parse_hotkeys(Json::parse(bad)).ok()) << bad;
}

}  // namespace
}  // namespace korrin::ingame
