#pragma once
#include "bubble/bubble_windows.h"
#include "shell/command_registry.h"

namespace korrin::bubble {

// create_bubble_window, close_bubble_window, remember_bubble_position
void register_bubble_commands(shell::CommandRegistry& registry, BubbleWindows& bubbles);

}  // namespace korrin::bubble
