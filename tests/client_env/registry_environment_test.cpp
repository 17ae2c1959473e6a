/*
 * Drives the registry collector with an in-memory registry, so the Windows logic can be tested on
 * any platform. Each test stores values or a list of subkeys in the fake, runs the collector or
 * the string reader, and checks the resulting environment. The fake also counts enumeration calls,
 * which shows when the collector stops asking. The session and administrator flags are not read
 * from the registry but passed in beside it.
 */
#include "client_env/registry_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace korrin::client_env {
namespace {

constexpr const char* kVersionKey = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
constexpr const char* kClass =
    R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318})";
constexpr const char* kWebView2 =
    R"(SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
// The WOW6432Node path is where 64-bit Windows keeps the 32-bit view of HKLM; the collector
// reports entries from it as HKLM32.
constexpr const char* kWebView2Wow =
    R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
constexpr const char* kEdge =
    R"(SOFTWARE\Microsoft\EdgeUpdate\Clients\{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062})";

// A registry of values and subkey lists; an enumeration index can be made to fail.
class FakeRegistry : public Registry {
 public:
  // Storing a value also makes its key openable, so a test need not create keys first. Storing the
  // same hive, key and name again replaces the old value.
  void set(Hive hive, const std::string& key, const std::string& name, RegistryValue value) {
    values_[{hive, key, name}] = std::move(value);
    keys_.insert({hive, key});
  }
  void text(Hive hive, const std::string& key, const std::string& name, std::u16string text,
            ValueType type = ValueType::String) {
    set(hive, key, name, RegistryValue{type, std::move(text), 0});
  }
  void dword(Hive hive, const std::string& key, const std::string& name, std::uint32_t value) {
    set(hive, key, name, RegistryValue{ValueType::Dword, {}, value});
  }
  // Marks the class key as openable even for an empty list. Without this call the key does not
  // exist and the collector never starts to enumerate.
  void subkeys(std::vector<SubkeyAt> list) {
    keys_.insert({Hive::LocalMachine, kClass});
    subkeys_ = std::move(list);
  }

  bool can_open(Hive hive, std::string_view key) override {
    return keys_.contains({hive, std::string(key)});
  }
  std::optional<RegistryValue> value(Hive hive, std::string_view key,
                                     std::string_view name) override {
    const auto found = values_.find({hive, std::string(key), std::string(name)});
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  // Hive and key are ignored, because one subkey list serves every enumeration. The counter rises
  // before the range check, so the call that answers NoMoreItems is counted as well.
  SubkeyAt subkey_at(Hive, std::string_view, std::uint32_t index) override {
    ++enumerated;
    if (index >= subkeys_.size()) return {EnumStatus::NoMoreItems, ""};
    return subkeys_[index];
  }

  int enumerated = 0;

 private:
  // Lookups are exact and case-sensitive, unlike the Windows registry, so tests must spell keys
  // just as the collector does.
  std::map<std::tuple<Hive, std::string, std::string>, RegistryValue> values_;
  std::set<std::pair<Hive, std::string>> keys_;
  std::vector<SubkeyAt> subkeys_;
};

constexpr Hive HKLM = Hive::LocalMachine;

TEST(RegistryStrings, FollowTheValueRules) {
  struct Case {
    RegistryValue value;
    std::string text;
  };
  const std::u16string with_nul = u"  Windows 10 Pro \0 junk";
  // Blanks are trimmed at both ends, including the ideographic space U+3000, and environment
  // references stay unexpanded. A lone surrogate becomes U+FFFD (EF BF BD in UTF-8), while a valid
  // pair joins into one four-byte character. Types other than the two string types read as empty.
  for (const Case& c : {
           Case{{ValueType::String, u"Windows 10 Pro", 0}, "Windows 10 Pro"},
           Case{{ValueType::ExpandString, u"%SystemRoot%", 0}, "%SystemRoot%"},
           Case{{ValueType::String, with_nul, 0}, "Windows 10 Pro"},
           Case{{ValueType::String, u"\u3000 全角 \t", 0}, "全角"},
           Case{{ValueType::String, u"a\xD800z", 0}, "a\xEF\xBF\xBDz"},
           Case{{ValueType::String, u"\xD83D\xDE00", 0}, "\xF0\x9F\x98\x80"},
           Case{{ValueType::String, u"", 0}, ""},
           Case{{ValueType::Dword, u"", 7}, ""},
           Case{{ValueType::Other, u"binary", 0}, ""},
       }) {
    FakeRegistry registry;
    registry.set(HKLM, "K", "V", c.value);
    EXPECT_EQ(read_string(registry, HKLM, "K", "V"), c.text);
  }
  // A missing value reads the same as an empty one, so callers cannot tell them apart.
  FakeRegistry empty;
  EXPECT_EQ(read_string(empty, HKLM, "K", "V"), "");
}

TEST(RegistryEnvironment, ReadsTheVersionProcessorAndSession) {
  FakeRegistry registry;
  registry.text(HKLM, kVersionKey, "ProductName", u"Windows 10 Pro");
  registry.text(HKLM, kVersionKey, "CurrentBuild", u"19045");
  // UBR is stored as text on purpose: only a DWORD is accepted, so the result must stay unset even
  // though the digits would parse.
  registry.text(HKLM, kVersionKey, "UBR", u"3803");
  registry.text(HKLM, kVersionKey, "EditionID", u"Professional");
  registry.text(HKLM, kVersionKey, "InstallationType", u"Client");
  registry.text(HKLM, R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)", "ProcessorNameString",
                u"  Intel(R) Core(TM) i7  ");
  registry.text(HKLM, R"(SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName)",
                "ComputerName", u"DESKTOP-1");
  const ClientEnvironment e = collect_registry_environment(registry, {true, false});
  EXPECT_EQ(e.os_product_name, "Windows 10 Pro");
  EXPECT_EQ(e.os_display_version, "");
  EXPECT_EQ(e.os_build, "19045");
  EXPECT_EQ(e.os_ubr, std::nullopt);
  EXPECT_EQ(e.os_edition, "Professional");
  EXPECT_EQ(e.os_installation_type, "Client");
  EXPECT_EQ(e.cpu, "Intel(R) Core(TM) i7");
  EXPECT_EQ(e.computer_name, "DESKTOP-1");
  EXPECT_TRUE(e.remote_session);
  EXPECT_FALSE(e.running_as_admin);
  EXPECT_EQ(e.text_scale_factor, std::nullopt);

  // Replaces the text UBR with a DWORD under the same name; the second collection then reports
  // 3803, which shows the type made the difference.
  registry.dword(HKLM, kVersionKey, "UBR", 3803);
  registry.dword(Hive::CurrentUser, R"(Software\Microsoft\Accessibility)", "TextScaleFactor", 125);
  const ClientEnvironment again = collect_registry_environment(registry, {false, true});
  EXPECT_EQ(again.os_ubr, 3803u);
  EXPECT_EQ(again.text_scale_factor, 125u);
  EXPECT_TRUE(again.running_as_admin);
}

// A runtime is listed only if its version value "pv" is not empty, so the HKLM entry is left out.
// A missing location does not exclude an entry. Output order is fixed by the collector, with
// HKLM32 ahead of HKCU.
TEST(RegistryEnvironment, ListsRuntimesPerHiveInOrder) {
  FakeRegistry registry;
  EXPECT_TRUE(collect_registry_environment(registry, {}).webview2.empty());

  registry.text(HKLM, kWebView2Wow, "pv", u"120.0.2210.91");
  registry.text(HKLM, kWebView2Wow, "location", u"C:\\Program Files (x86)\\WebView2");
  registry.text(HKLM, kWebView2, "pv", u"");
  registry.text(Hive::CurrentUser, kWebView2, "pv", u"121.0.1");
  registry.text(HKLM, kEdge, "pv", u"120.0.1");
  const ClientEnvironment e = collect_registry_environment(registry, {});
  const Json json = to_json(e);
  // The literals are raw, so the doubled backslashes are JSON's own escaping of the single ones in
  // the path.
  EXPECT_EQ(
      json["webview2"].dump(),
      R"([{"hive":"HKLM32","version":"120.0.2210.91","location":"C:\\Program Files (x86)\\WebView2"},)"
      R"({"hive":"HKCU","version":"121.0.1","location":""}])");
  EXPECT_EQ(json["edge"].dump(), R"([{"hive":"HKLM","version":"120.0.1","location":""}])");
}

TEST(RegistryEnvironment, ListsAdaptersWithADescriptionUpToEight) {
  FakeRegistry registry;
  // Four entries that must yield no adapter come first: two subkeys without a description, one
  // index that fails to read, and one name of 256 characters. The failure in the middle must not
  // end the enumeration, or the numbered subkeys behind it would be lost.
  std::vector<SubkeyAt> subkeys = {{EnumStatus::Found, "Configuration"},
                                   {EnumStatus::Failed, ""},
                                   {EnumStatus::Found, std::string(256, 'x')},
                                   {EnumStatus::Found, "Properties"}};
  for (int i = 0; i < 10; ++i) {
    const std::string name = "000" + std::to_string(i);
    subkeys.push_back({EnumStatus::Found, name});
    const std::string key = std::string(kClass) + "\\" + name;
    registry.text(HKLM, key, "DriverDesc", u"Adapter " + std::u16string(1, u'0' + i));
    if (i == 0) {
      registry.text(HKLM, key, "ProviderName", u"Intel Corporation");
      registry.text(HKLM, key, "DriverVersion", u"31.0.101.2111");
    }
  }
  // The overlong name is given a description, so it can only be left out because of its length.
  registry.text(HKLM, std::string(kClass) + "\\" + std::string(256, 'x'), "DriverDesc", u"Long");
  registry.subkeys(subkeys);
  const auto gpus = collect_registry_environment(registry, {}).gpus;
  // Ten numbered subkeys qualify and eight are kept, Adapter 0 to Adapter 7. The assertion also
  // guards the fixed indexes below.
  ASSERT_EQ(gpus.size(), 8u);
  EXPECT_EQ(gpus[0].name, "Adapter 0");
  EXPECT_EQ(gpus[0].provider, "Intel Corporation");
  EXPECT_EQ(gpus[0].driver_version, "31.0.101.2111");
  // Only the description is required; an adapter without a provider is still listed.
  EXPECT_EQ(gpus[1].provider, "");
  EXPECT_EQ(gpus[7].name, "Adapter 7");
}

// Two calls are expected for one subkey: index 0 finds it and index 1 reports the end. With 100
// failing indexes nothing ever signals the end, so the cap of 64 is what stops the loop. If the
// class key cannot be opened, no index is tried.
TEST(RegistryEnvironment, StopsEnumeratingAtTheEndOrAfter64Indexes) {
  FakeRegistry ended;
  ended.subkeys({{EnumStatus::Found, "Configuration"}});
  EXPECT_TRUE(collect_registry_environment(ended, {}).gpus.empty());
  EXPECT_EQ(ended.enumerated, 2);

  FakeRegistry failing;
  failing.subkeys(std::vector<SubkeyAt>(100, SubkeyAt{EnumStatus::Failed, ""}));
  EXPECT_TRUE(collect_registry_environment(failing, {}).gpus.empty());
  EXPECT_EQ(failing.enumerated, 64);

  FakeRegistry no_class_key;
  EXPECT_TRUE(collect_registry_environment(no_class_key, {}).gpus.empty());
  EXPECT_EQ(no_class_key.enumerated, 0);
}

}  // namespace
}  // namespace korrin::client_env
