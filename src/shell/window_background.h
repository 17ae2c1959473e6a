#pragma once
// The colour the main window shows before its page has painted: the page's canvas in the
// appearance (dark or light) the page last reported, so the start never flashes the other one.
#include <filesystem>

#include "platform/window.h"
#include "shell/command_registry.h"

namespace korrin::shell {

// The canvas for the appearance remembered in `data_dir`; dark, the first start's theme, when
// nothing (or something unreadable) is remembered.
platform::Rgb remembered_window_background(const std::filesystem::path& data_dir);

// "remember_window_background" {dark}: the appearance the main page shows now.
void register_window_background_command(CommandRegistry& registry,
                                        const std::filesystem::path& data_dir);

}  // namespace korrin::shell
