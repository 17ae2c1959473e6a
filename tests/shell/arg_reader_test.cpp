/*
 * Feeds parsed JSON to ArgReader and checks the values it returns and the problem text it keeps. A
 * bad argument does not throw here: the read records a message in the reader, and an empty problem
 * means the reads so far succeeded. The two parameterised suites share ReadCase, and each case
 * builds its own reader because a recorded problem stays with it.
 */
#include "shell/arg_reader.h"

#include <gtest/gtest.h>

namespace korrin::shell {
namespace {

struct ReadCase {
  const char* json;
  std::string problem;  // empty: the read succeeds
};

class OptionalIntegerTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OptionalIntegerTest, ReadsOnlyIntegersWithinRange) {
  const Json args = Json::parse(GetParam().json);
  ArgReader reader(args);
  (void)reader.optional_integer("bassFilterBelow", 0, 255);
  EXPECT_EQ(reader.problem(), GetParam().problem) << GetParam().json;
}

const std::string kBassRange = "\"bassFilterBelow\" must be an integer from 0 to 255";
// Both ends of the range pass and their neighbours 256 and -1 fail. An absent key and null both
// count as "not given", and 3.5, "3" and true show that nothing is converted to an integer.
INSTANTIATE_TEST_SUITE_P(Cases, OptionalIntegerTest,
                         ::testing::Values(ReadCase{R"({})", ""},
                                           ReadCase{R"({"bassFilterBelow": null})", ""},
                                           ReadCase{R"({"bassFilterBelow": 0})", ""},
                                           ReadCase{R"({"bassFilterBelow": 255})", ""},
                                           ReadCase{R"({"bassFilterBelow": 256})", kBassRange},
                                           ReadCase{R"({"bassFilterBelow": -1})", kBassRange},
                                           ReadCase{R"({"bassFilterBelow": 3.5})", kBassRange},
                                           ReadCase{R"({"bassFilterBelow": "3"})", kBassRange},
                                           ReadCase{R"({"bassFilterBelow": true})", kBassRange}));

class BytesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BytesTest, ReadsArraysOfOctetsOnly) {
  const Json args = Json::parse(GetParam().json);
  ArgReader reader(args);
  (void)reader.bytes("bytes");
  EXPECT_EQ(reader.problem(), GetParam().problem) << GetParam().json;
}

const std::string kOctets = "\"bytes\" must be an array of integers from 0 to 255";
// Unlike the optional read, an absent key or null is an error here, while an empty array is a
// valid value. One bad element refuses the whole array, as 256 does in [1, 256].
INSTANTIATE_TEST_SUITE_P(
    Cases, BytesTest,
    ::testing::Values(ReadCase{R"({"bytes": []})", ""}, ReadCase{R"({"bytes": [0, 77, 255]})", ""},
                      ReadCase{R"({})", "missing required key \"bytes\""},
                      ReadCase{R"({"bytes": null})", "missing required key \"bytes\""},
                      ReadCase{R"({"bytes": [1, 256]})", kOctets},
                      ReadCase{R"({"bytes": [-1]})", kOctets},
                      ReadCase{R"({"bytes": [1.5]})", kOctets},
                      ReadCase{R"({"bytes": "MThd"})", kOctets},
                      ReadCase{R"({"bytes": {"0": 77}})", kOctets}));

TEST(ArgReader, ReturnsTheValuesItRead) {
  const Json args = Json::parse(
      R"({"localId": "a-1", "melodyExtract": false, "speed": 1, "bytes": [77, 84], "n": -3})");
  ArgReader reader(args);
  EXPECT_EQ(reader.string("localId"), "a-1");
  EXPECT_EQ(reader.optional_boolean("melodyExtract"), false);
  // An absent flag must stay distinguishable from one given as false, so the two calls expect
  // nullopt and false.
  EXPECT_EQ(reader.optional_boolean("absent"), std::nullopt);
  EXPECT_EQ(reader.number("speed"), 1.0);
  EXPECT_EQ(reader.bytes("bytes"), (std::vector<std::uint8_t>{77, 84}));
  EXPECT_EQ(reader.integer("n", -10, 10), -3);
  EXPECT_FALSE(reader.failed());
}

TEST(ArgReader, KeepsTheFirstProblemOnly) {
  const Json args = Json::parse(R"({"songId": 5, "speed": "x"})");
  ArgReader reader(args);
  (void)reader.string("songId");
  (void)reader.number("speed");
  // The reader already holds the songId problem; neither the bad speed nor this explicit fail may
  // replace it, so the caller hears about the first fault in reading order.
  reader.fail("later problem");
  EXPECT_EQ(reader.problem(), "\"songId\" must be a string");
}

}  // namespace
}  // namespace korrin::shell
