/*
 * Runs the Linux collector against directory trees instead of the live system. The root folder,
 * the environment, the superuser check, the text scale and the web runtime all come in through a
 * probes object, so results do not depend on the host. One test reads a complete fixture, one a
 * root that holds nothing, and one a generated tree with more graphics cards than are reported.
 */
#include "client_env/linux_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

namespace korrin::client_env {
namespace {

namespace fs = std::filesystem;

// The absolute source path comes from the build, so the tests work from whichever directory they
// are started in.
const fs::path kFixture = fs::path(KORRIN_SOURCE_DIR) / "tests/client_env/fixtures/linux-desktop";

LinuxProbes probes(fs::path root, std::map<std::string, std::string> env = {}) {
  LinuxProbes p;
  p.root = std::move(root);
  // The lambda owns its copy of the map, so the returned probes stay valid after the argument is
  // gone.
  p.env = [env = std::move(env)](const char* name) -> std::optional<std::string> {
    const auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
  p.is_superuser = [] { return false; };
  p.text_scale = [] { return std::optional<double>(1.25); };
  p.web_runtime = [] {
    return std::optional<WebRuntime>(WebRuntime{"2.50.6", "/usr/lib/libwebkit2gtk-4.1.so.0"});
  };
  return p;
}

TEST(LinuxEnvironment, ReadsTheFixtureMachine) {
  const Json json = to_json(collect_linux_environment(probes(kFixture)));
  const Json expected = Json::parse(R"json({
    "arch": "x86_64",
    "osProductName": "Debian GNU/Linux",
    "osDisplayVersion": "12 (bookworm)",
    "osBuild": "6.1.0-18-amd64",
    "osUbr": null,
    "osEdition": "Desktop \"edition\"",
    "osInstallationType": "",
    "cpu": "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz",
    "computerName": "korrin-pc",
    "remoteSession": false,
    "runningAsAdmin": false,
    "textScaleFactor": 125,
    "webview2": [{"hive": "HKLM", "version": "2.50.6", "location": "/usr/lib/libwebkit2gtk-4.1.so.0"}],
    "edge": [],
    "gpus": [
      {"name": "UHD Graphics 620", "provider": "Intel Corporation", "driverVersion": ""},
      {"name": "Navi 14 [Radeon RX 5500/5500M / Pro 5500M]",
       "provider": "Advanced Micro Devices, Inc. [AMD/ATI]", "driverVersion": "23.10.2"}
    ]
})json");
  // The dumped text is compared, so key order counts too. The 1.25 from the scale probe appears as
  // 125, and the runtime probe's result fills the webview2 list under the hive name HKLM.
  EXPECT_EQ(json.dump(), expected.dump());
}

TEST(LinuxEnvironment, AnEmptyMachineGivesEmptyFacts) {
  auto p = probes(fs::path(KORRIN_SOURCE_DIR) / "tests/client_env/fixtures/no-such-machine");
  // These two probes do not read the root folder, so they must be emptied separately; otherwise
  // the scale and the runtime would still be reported.
  p.text_scale = [] { return std::optional<double>(); };
  p.web_runtime = [] { return std::optional<WebRuntime>(); };
  const Json json = to_json(collect_linux_environment(p));
  for (const char* key : {"osProductName", "osBuild", "cpu", "computerName"}) {
    EXPECT_EQ(json[key], "") << key;
  }
  EXPECT_TRUE(json["textScaleFactor"].is_null());
  EXPECT_EQ(json["webview2"], Json::array());
  EXPECT_EQ(json["gpus"], Json::array());
}

// A machine with `count` cards that the PCI database does not know.
class ManyCards : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("korrin-client-env-" + std::to_string(std::random_device{}()));
    // Ten cards are made so that the limit of eight has something to cut off. Each has only a
    // uevent file, which leaves the driver name as its sole description.
    for (int i = 0; i < 10; ++i) {
      const fs::path device = root_ / "sys/class/drm" / ("card" + std::to_string(i)) / "device";
      fs::create_directories(device);
      std::ofstream(device / "uevent") << "DRIVER=driver" << i << "\n";
    }
    // Two decoys that must not be counted as cards: a connector entry, whose name goes on after
    // the number, and an entry without a number.
    fs::create_directories(root_ / "sys/class/drm/card3-DP-1");
    fs::create_directories(root_ / "sys/class/drm/cardX/device");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Directory iteration has no guaranteed order, so getting driver0 to driver7 in sequence relies on
// the collector sorting before it applies the limit.
TEST_F(ManyCards, ReportsTheFirstEightInNumberOrderUnderTheirDriversNames) {
  const auto gpus = collect_linux_environment(probes(root_)).gpus;
  ASSERT_EQ(gpus.size(), 8u);
  for (std::size_t i = 0; i < gpus.size(); ++i) {
    EXPECT_EQ(gpus[i].name, "driver" + std::to_string(i));
    EXPECT_EQ(gpus[i].provider, "");
  }
}

}  // namespace
}  // namespace korrin::client_env
