/*
 * Decides at start-up whether this process goes on or leaves the field to an instance already
 * running. Only a relaunched copy repeats a failed claim; any other process hands over after the
 * first one.
 */
#include "shell/single_instance_guard.h"

#include <algorithm>

namespace korrin::shell {

bool has_relaunch_argument(std::span<const char* const> arguments) {
  // The string_view on the right makes this compare text, not addresses.
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const char* argument) { return argument == kRelaunchArgument; });
}

GuardOutcome run_single_instance_guard(platform::InstanceClaim& claim, bool relaunched,
                                       const std::function<void(std::chrono::milliseconds)>& sleep,
                                       std::ostream& diagnostics) {
  using Outcome = platform::InstanceClaim::Outcome;
  constexpr int kRelaunchWaits = 100;
  constexpr std::chrono::milliseconds kRelaunchWait{100};
  for (int waits = 0;; ++waits) {
    const Outcome outcome = claim.claim();
    if (outcome == Outcome::Unavailable) {
      diagnostics << "korrin-tool-app: starting without the single-instance guard: "
                  << claim.unavailable_reason() << '\n';
    }
    // Unavailable passes here as well, so a claim that cannot be made does not stop the start.
    if (outcome != Outcome::HeldElsewhere) return GuardOutcome::Start;
    // Tested after the claim, so a relaunched copy makes up to 101 claims with 100 sleeps between
    // them, about 10 seconds.
    if (!relaunched || waits == kRelaunchWaits) break;
    sleep(kRelaunchWait);
  }
  (void)claim.ask_owner_to_activate();
  return GuardOutcome::HandOver;
}

}  // namespace korrin::shell
