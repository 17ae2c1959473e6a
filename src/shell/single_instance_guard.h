#pragma once
// Start-up's single-instance guard. A copy started for an elevated relaunch waits for the old
// instance to quit (up to 100 tries 100 ms apart) before it gives up and hands over. When no
// claim can be made the program starts all the same, and says so on `diagnostics`.
#include <chrono>
#include <functional>
#include <iostream>
#include <span>
#include <string_view>

#include "platform/single_instance.h"

namespace korrin::shell {

inline constexpr std::string_view kRelaunchArgument = "--relaunch-admin";

// Exactly "--relaunch-admin"; any difference in case or blanks does not count.
bool has_relaunch_argument(std::span<const char* const> arguments);

enum class GuardOutcome {
  // Go on starting: this is the running instance, or no claim could be made.
  Start,
  // Another instance runs; it was asked to come forward and this process ends with code 0.
  HandOver,
};

GuardOutcome run_single_instance_guard(platform::InstanceClaim& claim, bool relaunched,
                                       const std::function<void(std::chrono::milliseconds)>& sleep,
                                       std::ostream& diagnostics = std::cerr);

}  // namespace korrin::shell
