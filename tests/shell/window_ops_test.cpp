/*
 * Pins the permission table of the window operations in both directions: a grant that is missing
 * fails, and so does one too many. Each name is turned into an operation by window_op_named, and
 * window_may_do then judges it for each of four window labels, which makes 4 x 14 = 56 checks.
 */
#include "shell/window_ops.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace korrin::shell {
namespace {

// An operation left out of this list is not tested for any window, so a new one belongs here as
// well as in the table.
const std::vector<std::string> kAllOps = {"read_state",     "close",          "destroy",
                                          "minimize",       "unminimize",     "toggle_maximize",
                                          "show",           "focus",          "set_always_on_top",
                                          "set_fullscreen", "start_dragging", "set_position",
                                          "set_size",       "painted"};

TEST(WindowOps, EachWindowMayChangeOnlyWhatItsKindIsGranted) {
  const std::map<std::string, std::set<std::string>> granted = {
      {"main",
       {"read_state", "painted", "close", "minimize", "unminimize", "show", "focus",
        "set_always_on_top", "set_fullscreen", "start_dragging"}},
      {"score-editor",
       {"read_state", "painted", "close", "destroy", "minimize", "toggle_maximize", "focus",
        "set_always_on_top", "start_dragging"}},
      {"bubble-harmonica", {"read_state", "painted", "set_position", "set_size", "start_dragging"}},
      {"stranger", {"read_state", "painted"}},
  };
  for (const auto& [label, ops] : granted) {
    for (const std::string& name : kAllOps) {
      auto op = window_op_named(name);
      // Has to stop the test on an unknown name, because the next line dereferences the result.
      ASSERT_TRUE(op) << name;
      EXPECT_EQ(window_may_do(label, *op), ops.contains(name)) << label << " " << name;
    }
  }
  EXPECT_FALSE(window_op_named("eval"));
}

}  // namespace
}  // namespace korrin::shell
