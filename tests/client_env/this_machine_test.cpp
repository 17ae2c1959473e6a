/*
 * Runs the real collector on the host and asserts only facts that do not depend on its hardware.
 */
#include "client_env/this_machine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korrin::client_env {
namespace {

TEST(ThisMachine, CollectsTheFactsOfThisProcess) {
  const ClientEnvironment e = collect_this_machine();
  std::ifstream hostname("/proc/sys/kernel/hostname");
  std::string name;
  // Where /proc is absent the read fails and the name check is skipped.
  if (std::getline(hostname, name)) {
    EXPECT_EQ(e.computer_name, name);
  }
  // This test program does not load WebKitGTK.
  EXPECT_TRUE(e.webview2.empty());
  EXPECT_TRUE(e.edge.empty());
  EXPECT_LE(e.gpus.size(), kMaxAdapters);
}

}  // namespace
}  // namespace korrin::client_env
