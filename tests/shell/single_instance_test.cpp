/*
 * Runs the start-up guard against a scripted claim and a fake sleep, so the waiting for an old
 * instance is tested without real time passing. Each case gives the claim outcomes in order and
 * the expected decision, together with how often the guard claimed, slept and asked the owner to
 * come forward. A normal start decides after one claim, while a relaunched one keeps trying for a
 * limited number of rounds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "shell/single_instance_guard.h"

namespace korrin::shell {
namespace {

using Outcome = platform::InstanceClaim::Outcome;

// Answers claims from a script: each entry is the outcome of one claim() call.
class ScriptedClaim final : public platform::InstanceClaim {
 public:
  explicit ScriptedClaim(std::vector<Outcome> script) : script_(std::move(script)) {}
  // The counter doubles as the index into the script. Claiming more often than scripted makes at()
  // throw, so an extra try cannot go unnoticed.
  Outcome claim() override { return script_.at(claims++); }
  std::string unavailable_reason() const override { return "no safe place for the socket"; }
  bool ask_owner_to_activate() override {
    ++activations;
    return true;
  }
  void release() override {}
  std::size_t claims = 0;
  int activations = 0;

 private:
  std::vector<Outcome> script_;
};

// Another case, a space on either side and a shortened form must all fail to match.
TEST(RelaunchArgument, CountsOnlyTheExactText) {
  const std::vector<const char*> exact = {"app", "--relaunch-admin"};
  EXPECT_TRUE(has_relaunch_argument(exact));
  for (const char* near :
       {"--RELAUNCH-ADMIN", "--relaunch-admin ", " --relaunch-admin", "--relaunch"}) {
    const std::vector<const char*> args = {"app", near};
    EXPECT_FALSE(has_relaunch_argument(args)) << near;
  }
}

struct GuardCase {
  std::vector<Outcome> script;
  bool relaunched;
  GuardOutcome expected;
  std::size_t claims;
  int sleeps;
  int activations;
};

TEST(SingleInstanceGuard, ClaimsWaitsForARelaunchOrHandsOver) {
  // A relaunched start claims once and then once more after each of 100 waits, which makes 101
  // claims. At 100 ms a wait it gives up after about ten seconds.
  const std::vector<Outcome> held(101, Outcome::HeldElsewhere);
  // 100 held outcomes followed by Owned put the success on claim 101, the last one the guard
  // makes.
  std::vector<Outcome> freed_late(100, Outcome::HeldElsewhere);
  freed_late.push_back(Outcome::Owned);
  for (const GuardCase& c : {
           // An unavailable claim still starts the program. Without the relaunch flag a held claim
           // is handed over at once, with no sleep.
           GuardCase{{Outcome::Owned}, false, GuardOutcome::Start, 1, 0, 0},
           GuardCase{{Outcome::Unavailable}, false, GuardOutcome::Start, 1, 0, 0},
           GuardCase{{Outcome::HeldElsewhere}, false, GuardOutcome::HandOver, 1, 0, 1},
           // The old instance quits after three waits.
           GuardCase{{Outcome::HeldElsewhere, Outcome::HeldElsewhere, Outcome::HeldElsewhere,
                      Outcome::Owned},
                     true,
                     GuardOutcome::Start,
                     4,
                     3,
                     0},
           // It quits on the very last try, or never.
           GuardCase{freed_late, true, GuardOutcome::Start, 101, 100, 0},
           GuardCase{held, true, GuardOutcome::HandOver, 101, 100, 1},
       }) {
    ScriptedClaim claim(c.script);
    int sleeps = 0;
    std::ostringstream diagnostics;
    // The sleep is passed in as a function, which lets the test check each wait's length and count
    // the waits.
    const GuardOutcome got = run_single_instance_guard(
        claim, c.relaunched,
        [&](std::chrono::milliseconds wait) {
          EXPECT_EQ(wait, std::chrono::milliseconds(100));
          ++sleeps;
        },
        diagnostics);
    EXPECT_EQ(got, c.expected);
    // Starting without a claim is said on stderr; every other way is quiet.
    EXPECT_EQ(diagnostics.str(),
              c.script.back() == Outcome::Unavailable
                  ? "korrin-tool-app: starting without the single-instance guard: no safe place "
                    "for the socket\n"
                  : "");
    EXPECT_EQ(claim.claims, c.claims);
    EXPECT_EQ(sleeps, c.sleeps);
    EXPECT_EQ(claim.activations, c.activations);
  }
}

}  // namespace
}  // namespace korrin::shell
