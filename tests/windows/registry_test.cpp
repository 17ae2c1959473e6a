// The environment report read from a real registry under Wine: a prepared copy of the keys the
// report reads, below a test key of the current user, stands in for both roots.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "client_env/win32/windows_registry.h"

namespace korrin::client_env {
namespace {

// The report's two roots live below this key, and PreparedHive deletes the whole tree at both ends
// of its life, so nothing that must last may be kept here.
constexpr const wchar_t* kTestRoot = L"Software\\KorrinTests\\Registry";

class PreparedHive {
 public:
  PreparedHive() {
    // Clears what an aborted run left behind; a stale value would otherwise turn up in the report,
    // above all in the test that expects an empty registry.
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
    machine_ = create(L"HKLM");
    user_ = create(L"HKCU");
  }
  ~PreparedHive() {
    RegCloseKey(machine_);
    RegCloseKey(user_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
  }
  HKEY machine() const { return machine_; }
  HKEY user() const { return user_; }

  // Creates the key path on the way, so the tests need no separate step for it. The size comes
  // from value.size() and not from a search for the terminator, so embedded nulls are written too.
  // It counts bytes with the terminator: L"19045" is (5 + 1) * 2 = 12.
  static void text(HKEY root, const std::wstring& key, const wchar_t* name,
                   const std::wstring& value, DWORD type = REG_SZ) {
    RegSetKeyValueW(root, key.c_str(), name, type, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  static void dword(HKEY root, const std::wstring& key, const wchar_t* name, DWORD value) {
    RegSetKeyValueW(root, key.c_str(), name, REG_DWORD, &value, sizeof value);
  }
  // For a key without values, which the two setters above cannot make because each of them also
  // writes a value.
  static void empty_key(HKEY root, const std::wstring& key) {
    HKEY created = nullptr;
    RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr);
    RegCloseKey(created);
  }

 private:
  static HKEY create(const wchar_t* name) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestRoot) + L"\\" + name).c_str(), 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
  }
  HKEY machine_ = nullptr;
  HKEY user_ = nullptr;
};

TEST(WindowsRegistry, TheReportReadsAPreparedRegistry) {
  PreparedHive hive;
  const std::wstring version = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  // The outer spaces are part of the test: the report is expected without them.
  PreparedHive::text(hive.machine(), version, L"ProductName", L"  Windows 10 Pro  ");
  PreparedHive::text(hive.machine(), version, L"CurrentBuild", L"19045");
  PreparedHive::text(hive.machine(), version, L"UBR", L"4291");  // a string: not a number
  // The expandable string type has to count as text just as REG_SZ does.
  PreparedHive::text(hive.machine(), version, L"EditionID", L"Professional", REG_EXPAND_SZ);
  PreparedHive::dword(hive.machine(), version, L"InstallationType", 7);  // a number: not text
  PreparedHive::text(hive.machine(), L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", L"  Intel(R) Core(TM) i5 \u4e2d ");
  // The explicit length 12 (4 letters, a null, 7 letters) keeps the part after the null in the
  // string; without it the constructor would stop at DESK. The report has to end at the first
  // null.
  PreparedHive::text(hive.machine(),
                     L"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                     L"ComputerName", std::wstring(L"DESK\0IGNORED", 12));
  PreparedHive::dword(hive.user(), L"Software\\Microsoft\\Accessibility", L"TextScaleFactor", 150);
  const std::wstring webview2 =
      L"\\Microsoft\\EdgeUpdate\\Clients\\"
      L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  // The same client is prepared in three places. The entry below WOW6432Node is expected as HKLM32
  // and the user's as HKCU, while the one with an empty version must vanish.
  PreparedHive::text(hive.machine(), L"SOFTWARE\\WOW6432Node" + webview2, L"pv", L"120.0.1");
  PreparedHive::text(hive.machine(), L"SOFTWARE\\WOW6432Node" + webview2, L"location", L"C:\\wv");
  PreparedHive::text(hive.user(), L"SOFTWARE" + webview2, L"pv", L"121.0.2");
  PreparedHive::text(hive.machine(), L"SOFTWARE" + webview2, L"pv", L"");  // empty: no entry
  const std::wstring adapters =
      L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
  // Ten adapters, two more than the report is expected to list. The fixed three zeros make the
  // four-digit names 0000 to 0009, so the loop must stay at one digit.
  for (int i = 0; i < 10; ++i) {
    const std::wstring key = adapters + L"\\000" + std::to_wstring(i);
    PreparedHive::text(hive.machine(), key, L"DriverDesc", L"GPU " + std::to_wstring(i));
    if (i == 0) PreparedHive::text(hive.machine(), key, L"ProviderName", L"Wine");
    if (i == 0) PreparedHive::text(hive.machine(), key, L"DriverVersion", L"31.0.1");
  }
  // These two subkeys stand beside the numbered ones and hold no DriverDesc, so they must not
  // appear as adapters.
  PreparedHive::empty_key(hive.machine(), adapters + L"\\Configuration");
  PreparedHive::empty_key(hive.machine(), adapters + L"\\Properties");

  WindowsRegistry registry(hive.machine(), hive.user());
  const Json report = to_json(collect_registry_environment(registry, {true, false}));
  EXPECT_EQ(report["osProductName"], "Windows 10 Pro");
  // Nothing was prepared for this fact: missing text is an empty string, whereas the unusable
  // number at osUbr is null.
  EXPECT_EQ(report["osDisplayVersion"], "");
  EXPECT_EQ(report["osBuild"], "19045");
  EXPECT_TRUE(report["osUbr"].is_null());
  EXPECT_EQ(report["osEdition"], "Professional");
  EXPECT_EQ(report["osInstallationType"], "");
  EXPECT_EQ(report["cpu"], "Intel(R) Core(TM) i5 \u4e2d");
  EXPECT_EQ(report["computerName"], "DESK");
  EXPECT_EQ(report["remoteSession"], true);
  EXPECT_EQ(report["textScaleFactor"], 150);
  // Comparing the dumped text also pins the order of the entries and of their fields, and shows
  // that a missing location becomes an empty string.
  EXPECT_EQ(report["webview2"].dump(),
            R"([{"hive":"HKLM32","version":"120.0.1","location":"C:\\wv"},)"
            R"({"hive":"HKCU","version":"121.0.2","location":""}])");
  EXPECT_EQ(report["edge"].dump(), "[]");
  // Fatal on purpose, since the lines below index into the array. Of GPU 0 to GPU 9 the first
  // eight remain, so index 7 is the last.
  ASSERT_EQ(report["gpus"].size(), 8u) << report["gpus"].dump();
  EXPECT_EQ(report["gpus"][0].dump(),
            R"({"name":"GPU 0","provider":"Wine","driverVersion":"31.0.1"})");
  EXPECT_EQ(report["gpus"][7]["name"], "GPU 7");
}

// Pins the three forms of a missing fact: "" for text, null for a number and [] for a list.
TEST(WindowsRegistry, AnEmptyRegistryGivesEmptyFacts) {
  PreparedHive hive;
  WindowsRegistry registry(hive.machine(), hive.user());
  const Json report = to_json(collect_registry_environment(registry, {false, false}));
  EXPECT_EQ(report["osProductName"], "");
  EXPECT_TRUE(report["textScaleFactor"].is_null());
  EXPECT_EQ(report["webview2"].dump(), "[]");
  EXPECT_EQ(report["gpus"].dump(), "[]");
}

}  // namespace
}  // namespace korrin::client_env
