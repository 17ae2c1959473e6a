/*
 * Checks the JSON text form of saved window positions, both for a single point and for a map from
 * id to point. Reading is all or nothing: text that does not fit gives an empty result rather than
 * a partial or default position. Writing has one fixed layout, and a point that is written and
 * read back must come out identical.
 */
#include "shell/position_json.h"

#include <gtest/gtest.h>

namespace korrin::shell {
namespace {

class UnusablePositionFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UnusablePositionFile, ReadsAsNoPosition) { EXPECT_FALSE(read_position_file(GetParam())); }

// Covers coordinates that are missing, repeated or not numbers, text after the value, text cut
// short, and arrays of the wrong length. 1e400 is valid JSON but too large for a double.
INSTANTIATE_TEST_SUITE_P(Cases, UnusablePositionFile,
                         ::testing::Values(R"({"x": "10", "y": 20})", R"({"x": 10})",
                                           R"({"y": 10})", R"({"x": 1, "x": 2, "y": 3})",
                                           R"({"x": 1, "y": 2, "y": 3})", R"({"x": 1, "y": 2} x)",
                                           R"({"x": 1, "y": 2}{})", R"({"x": 1, "y": 2)", "",
                                           "null", "[1]", "[1, 2, 3]", R"([1, "2"])",
                                           R"({"x": null, "y": 2})", R"({"x": 1e400, "y": 0})",
                                           R"({"x": true, "y": 2})"));

TEST(PositionFile, AcceptsAnyLayoutOrderExtraKeysAndTheArrayForm) {
  struct Case {
    const char* text;
    double x, y;
  };
  // In the second case the repeated "x" sits inside the extra key "z", so it neither counts as a
  // duplicate nor replaces the outer 7.
  for (const Case& c : {Case{R"({"x": 100.5, "y": 80})", 100.5, 80},
                        Case{" \n{\"y\":-3,\"x\":7, \"z\": {\"x\": 1, \"x\": 2}}\t\n", 7, -3},
                        Case{"[100, 80]", 100, 80}}) {
    auto point = read_position_file(c.text);
    ASSERT_TRUE(point) << c.text;
    EXPECT_EQ(point->x, c.x);
    EXPECT_EQ(point->y, c.y);
  }
}

TEST(PositionFile, WritesIndentedWithXFirstAndFractionsKept) {
  EXPECT_EQ(write_position_file({120, 80.5}), "{\n  \"x\": 120.0,\n  \"y\": 80.5\n}");
  // 0.1 + 0.2 is not exactly 0.3 as a double, so the exact comparison below fails if the writer
  // rounds its digits.
  const LogicalPoint odd{0.1 + 0.2, -1e-7};
  auto back = read_position_file(write_position_file(odd));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, odd.x);
  EXPECT_EQ(back->y, odd.y);
}

TEST(PositionsFile, ReadsEveryIdOrNothing) {
  auto points = read_positions_file(R"({"demo": {"x": 1650.0, "y": 20.0}, "daily-pwd": [5, 6]})");
  ASSERT_TRUE(points);
  EXPECT_EQ(points->size(), 2u);
  EXPECT_EQ(points->at("daily-pwd").y, 6);
  // One bad entry spoils the whole file: in the second text "demo" is good, yet nothing is
  // returned because "b" is not a point.
  for (const char* bad :
       {R"({"demo": {"x": 1}})", R"({"demo": {"x": 1, "y": 2}, "b": "x"})", R"([{"x": 1, "y": 2}])",
        R"({"demo": {"x": 1, "y": 2, "y": 3}})", "{} trailing"}) {
    EXPECT_FALSE(read_positions_file(bad)) << bad;
  }
  EXPECT_EQ(write_positions_file({{"demo", {1650, 20}}}),
            "{\n  \"demo\": {\n    \"x\": 1650.0,\n    \"y\": 20.0\n  }\n}");
}

}  // namespace
}  // namespace korrin::shell
