#pragma once
// Which windows may call which permission sets. Windows are known by their label only: "main",
// "score-editor", and "bubble-" followed by a bubble id.
#include <string_view>

#include "shell/command_catalogue.h"

namespace korrin::shell {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kEditorWindow = "score-editor";
inline constexpr std::string_view kBubblePrefix = "bubble-";

bool is_bubble_label(std::string_view label);

bool window_may_call(std::string_view label, PermissionSet set);

}  // namespace korrin::shell
