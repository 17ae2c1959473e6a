/*
 * Checks the page zoom that offsets the system's text scale.
 */
#include "platform/text_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace korrin::platform {
namespace {

TEST(TextScale, ZoomsOutByTheTextFactorUpToThree) {
  struct Case {
    double text_scale, zoom;
  };
  // The zoom is 1 divided by the scale, so 1.25 gives 0.8. Scales below 1, NaN and infinity give
  // 1, and 5 is treated as 3.
  for (const Case& c :
       {Case{1.0, 1.0}, Case{0.8, 1.0}, Case{1.25, 0.8}, Case{2.0, 0.5}, Case{3.0, 1.0 / 3},
        Case{5.0, 1.0 / 3}, Case{std::numeric_limits<double>::quiet_NaN(), 1.0},
        Case{std::numeric_limits<double>::infinity(), 1.0}}) {
    EXPECT_DOUBLE_EQ(zoom_for_text_scale(c.text_scale), c.zoom) << c.text_scale;
  }
}

}  // namespace
}  // namespace korrin::platform
