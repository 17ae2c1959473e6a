/*
 * Pins the text parsers that turn Linux system files and environment variables into facts, using
 * literal strings only. Each parser stands alone and is given its whole input in the call.
 * Malformed or absent data is expected to give an empty string or nullopt, which lets a collector
 * carry on when a file is damaged or lacks an entry.
 */
#include "client_env/linux_parsers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace korrin::client_env {
namespace {

// Blanks around a line and either kind of quote are removed. A line without "=" is dropped, while
// EMPTY= is kept with an empty value. Inside double quotes, a backslash before a quote or another
// backslash is taken away.
TEST(OsRelease, UnquotesValuesAndSkipsCommentsAndNoise) {
  const auto values = parse_os_release(
      "# comment\n"
      "NAME=\"Fedora Linux\"\n"
      "  VERSION='40 (Workstation Edition)'  \n"
      "ID=fedora\n"
      "BROKEN LINE\n"
      "EMPTY=\n"
      "ESCAPED=\"a \\\"b\\\" \\\\ c\"\n");
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"NAME", "Fedora Linux"},
                                                        {"VERSION", "40 (Workstation Edition)"},
                                                        {"ID", "fedora"},
                                                        {"EMPTY", ""},
                                                        {"ESCAPED", "a \"b\" \\ c"}}));
}

// Later processors repeat the key, so the first one wins. A Hardware line is no substitute and
// leaves the result empty.
TEST(CpuModel, TakesTheFirstModelName) {
  EXPECT_EQ(cpu_model("processor : 0\nmodel name\t:  AMD Ryzen 5  \nmodel name : other\n"),
            "AMD Ryzen 5");
  EXPECT_EQ(cpu_model("processor : 0\nHardware : BCM2835\n"), "");
}

// A display counts as local when nothing stands before the colon, when that part is "unix", or
// when it is a socket path starting with a slash. localhost:10.0 counts as remote because SSH
// forwards X11 under such names. An SSH variable that is set but empty does not count.
TEST(RemoteSession, SeesSshRemoteDesktopsAndDisplaysOnOtherHosts) {
  struct Case {
    std::map<std::string, std::string> env;
    bool remote;
  };
  for (const Case& c : {
           // Case is spelled out on each row because a bare braced list in a range-for needs one
           // deducible element type.
           Case{{}, false},
           Case{{{"DISPLAY", ":0"}}, false},
           Case{{{"DISPLAY", ":0.0"}, {"SSH_CONNECTION", ""}}, false},
           Case{{{"DISPLAY", "unix:1"}}, false},
           Case{{{"DISPLAY", "/tmp/launch-x/org.xquartz:0"}}, false},
           Case{{{"SSH_CONNECTION", "10.0.0.2 5000 10.0.0.1 22"}}, true},
           Case{{{"SSH_CLIENT", "10.0.0.2 5000 22"}}, true},
           Case{{{"SSH_TTY", "/dev/pts/1"}}, true},
           Case{{{"XRDP_SESSION", "1"}}, true},
           Case{{{"DISPLAY", "workstation:0"}}, true},
           Case{{{"DISPLAY", "localhost:10.0"}}, true},
       }) {
    const auto env = [&c](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(is_remote_session(env), c.remote) << testing::PrintToString(c.env);
  }
}

// The factor is multiplied by 100 and made whole, so 1.333 gives 133. Zero, negative numbers, NaN
// and the oversized 11.0 yield no percentage instead of a misleading one.
TEST(TextScale, IsAWholePercentage) {
  struct Case {
    std::optional<double> factor;
    std::optional<std::uint32_t> percent;
  };
  for (const Case& c :
       {Case{1.0, 100u}, Case{1.25, 125u}, Case{1.333, 133u}, Case{0.8, 80u},
        Case{std::nullopt, std::nullopt}, Case{0.0, std::nullopt}, Case{-1.0, std::nullopt},
        Case{11.0, std::nullopt}, Case{std::numeric_limits<double>::quiet_NaN(), std::nullopt}}) {
    EXPECT_EQ(text_scale_percent(c.factor), c.percent) << c.factor.value_or(-99);
  }
}

// A trailing newline is accepted because sysfs files end with one. The 0x prefix is required, and
// a fifth digit rejects the value instead of being cut off.
TEST(SysfsIds, AreFourHexDigitsAfter0x) {
  EXPECT_EQ(parse_hex_id("0x8086\n"), 0x8086);
  EXPECT_EQ(parse_hex_id("0x10de"), 0x10de);
  EXPECT_EQ(parse_hex_id("8086"), std::nullopt);
  EXPECT_EQ(parse_hex_id("0x80861"), std::nullopt);
  EXPECT_EQ(parse_hex_id("0xzzzz"), std::nullopt);
}

// Device 1c82 is listed under 10de only, and the tabbed 1c82 line further down belongs to class "C
// 03". Asking for it under 8086 must therefore give the Intel vendor name with an empty device:
// the class line ends Intel's block. The doubly indented subsystem line is not a device either.
TEST(PciNames, FindsTheVendorAndItsDeviceOnly) {
  const char* db =
      "# comment\n"
      "10de  NVIDIA Corporation\n"
      "\t1c82  GP107 [GeForce GTX 1050 Ti]\n"
      "\t\t1043 8613  subsystem 1c82\n"
      "8086  Intel Corporation\n"
      "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
      "C 03  Display controller\n"
      "\t1c82  not a device\n";
  EXPECT_EQ(pci_names(db, 0x10de, 0x1c82).device, "GP107 [GeForce GTX 1050 Ti]");
  EXPECT_EQ(pci_names(db, 0x10de, 0x1c82).vendor, "NVIDIA Corporation");
  EXPECT_EQ(pci_names(db, 0x8086, 0x1c82).device, "");
  EXPECT_EQ(pci_names(db, 0x8086, 0x1c82).vendor, "Intel Corporation");
  EXPECT_EQ(pci_names(db, 0x1234, 0x1c82).vendor, "");
}

// The whole key must match, so DRIVERX does not answer for DRIVER.
TEST(Uevent, ReadsOneKey) {
  EXPECT_EQ(uevent_value("DRIVER=i915\nPCI_ID=8086:5917\n", "PCI_ID"), "8086:5917");
  EXPECT_EQ(uevent_value("DRIVERX=a\n", "DRIVER"), "");
}

}  // namespace
}  // namespace korrin::client_env
