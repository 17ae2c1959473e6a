// The desk token's store on Windows: data protection for this user, kept in the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/dpapi_secret_store.h"

namespace korrin::platform::win32 {
namespace {

// The wide literals in this file spell the same path, so a change here has to be made there as
// well.
constexpr const char* kKey = "Software\\KorrinTests\\Secrets";

// Reads the stored bytes without going through the store. The name is widened byte by byte, which
// is right for ASCII names only. A value that is missing, not binary or longer than 4096 bytes
// gives an empty string.
std::string raw_value(const std::string& name) {
  std::string data(4096, '\0');
  DWORD size = static_cast<DWORD>(data.size());
  const std::wstring value_name(name.begin(), name.end());
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\KorrinTests\\Secrets", value_name.c_str(),
                   RRF_RT_REG_BINARY, nullptr, data.data(), &size) != ERROR_SUCCESS)
    return {};
  data.resize(size);
  return data;
}

TEST(DpapiSecretStore, KeepsValuesEncryptedAndGivesThemBack) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorrinTests");
  DpapiSecretStore store(kKey);
  auto missing = store.lookup("desk_user_token");
  ASSERT_TRUE(missing) << missing.error();
  // Two layers: the outer result says that the lookup worked, the inner optional whether a value
  // was there.
  EXPECT_FALSE(missing->has_value());

  // Bytes outside ASCII have to come back unchanged too.
  const std::string token = "eyJhbGciOi.J9\xe4\xb8\xad.token";
  ASSERT_TRUE(store.store("desk_user_token", token));
  const std::string sealed = raw_value("desk_user_token");
  // Needed before the search below, which would also find nothing in an empty string.
  EXPECT_FALSE(sealed.empty());
  EXPECT_EQ(sealed.find("eyJhbGciOi"), std::string::npos) << "the token is kept in plain text";

  // A new store object, so the value has to come from the registry and not from the first object's
  // memory.
  auto found = DpapiSecretStore(kKey).lookup("desk_user_token");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->value_or(""), token);

  ASSERT_TRUE(store.store("desk_user_token", "second"));
  EXPECT_EQ(store.lookup("desk_user_token")->value_or(""), "second");

  ASSERT_TRUE(store.clear("desk_user_token"));
  EXPECT_FALSE(store.lookup("desk_user_token")->has_value());
  EXPECT_TRUE(store.clear("desk_user_token")) << "clearing what is not there succeeds";
}

TEST(DpapiSecretStore, AValueMovedToAnotherNameOrDamagedIsRefused) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorrinTests");
  DpapiSecretStore store(kKey);
  ASSERT_TRUE(store.store("a", "secret"));
  std::string sealed = raw_value("a");
  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\KorrinTests\\Secrets", 0, KEY_SET_VALUE, &key),
      ERROR_SUCCESS);
  // The bytes under b are intact and only the name differs, so a refusal there shows that the
  // value is bound to its name.
  RegSetValueExW(key, L"b", 0, REG_BINARY, reinterpret_cast<const BYTE*>(sealed.data()),
                 static_cast<DWORD>(sealed.size()));
  // XOR with a nonzero mask is certain to change the byte.
  sealed[sealed.size() / 2] ^= 0x5A;
  RegSetValueExW(key, L"c", 0, REG_BINARY, reinterpret_cast<const BYTE*>(sealed.data()),
                 static_cast<DWORD>(sealed.size()));
  RegCloseKey(key);
  // The outer result is false here: a refused value is an error, unlike a missing one.
  EXPECT_FALSE(store.lookup("b"));
  EXPECT_FALSE(store.lookup("c"));
  EXPECT_EQ(store.lookup("a")->value_or(""), "secret");
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorrinTests");
}

}  // namespace
}  // namespace korrin::platform::win32
