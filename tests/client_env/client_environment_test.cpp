/*
 * Checks the JSON form of a client environment and the command that serves it. The first test
 * fills a few fields by hand and compares keys, types and nested lists; the second registers the
 * command with a counting collector and runs it twice. No real machine facts are read.
 */
#include "client_env/client_environment.h"

#include <gtest/gtest.h>

#include "client_env/client_env_command.h"
#include "shell/event_bus.h"

namespace korrin::client_env {
namespace {

TEST(ClientEnvironmentJson, HasEveryKeyInOrderWithItsType) {
  ClientEnvironment e;
  e.os_ubr = 3803;
  e.text_scale_factor = 150;
  e.edge.push_back({"HKCU", "120.0.1", ""});
  e.gpus.push_back({"GPU", "", "31.0"});
  const Json json = to_json(e);
  // Keys are gathered in iteration order, so moving a field in the output fails the test even when
  // its value is right.
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"arch", "osProductName", "osDisplayVersion", "osBuild",
                                            "osUbr", "osEdition", "osInstallationType", "cpu",
                                            "computerName", "remoteSession", "runningAsAdmin",
                                            "textScaleFactor", "webview2", "edge", "gpus"}));
  EXPECT_EQ(json["osUbr"], 3803);
  EXPECT_EQ(json["textScaleFactor"], 150);
  EXPECT_EQ(json["remoteSession"], false);
  EXPECT_EQ(json["edge"].dump(), R"([{"hive":"HKCU","version":"120.0.1","location":""}])");
  EXPECT_EQ(json["gpus"].dump(), R"([{"name":"GPU","provider":"","driverVersion":"31.0"}])");
  EXPECT_TRUE(to_json(ClientEnvironment{})["osUbr"].is_null());
}

TEST(ClientEnvironmentCommand, CollectsAfreshOnEveryCall) {
  shell::CommandRegistry registry;
  int calls = 0;
  // The counter rises only when the collector runs. A first answer of "cpu 1" shows that neither
  // registering nor binding the arguments collected anything; a cached result would repeat "cpu 1"
  // on the second call.
  register_client_environment_command(registry, [&calls] {
    ClientEnvironment e;
    e.cpu = "cpu " + std::to_string(++calls);
    return e;
  });
  const Json args = Json::object();
  shell::ArgReader reader(args);
  const auto run = (*registry.find("client_environment"))(reader);
  shell::EventBus events;
  const shell::CallContext context{"main", events};
  EXPECT_EQ((*run(context))["cpu"], "cpu 1");
  EXPECT_EQ((*run(context))["cpu"], "cpu 2");
}

}  // namespace
}  // namespace korrin::client_env
