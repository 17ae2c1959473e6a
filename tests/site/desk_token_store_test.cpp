// The desk token in the protected store, and in memory only when that store does not answer.
#include "site_http/desk_token_store.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_secret_store.h"

namespace korrin::site {
namespace {

TEST(DeskTokenStore, KeepsTheTokenInTheProtectedStore) {
  platform::fake::FakeSecretStore secrets;
  DeskTokenStore store(secrets);
  EXPECT_EQ(store.get(), std::nullopt);
  store.set("eyJ.a.b");
  EXPECT_EQ(secrets.contents(),
            (std::map<std::string, std::string>{{"desk_user_token", "eyJ.a.b"}}));
  EXPECT_EQ(store.get(), "eyJ.a.b");
  // A second store over the same secrets (the next start) finds it.
  EXPECT_EQ(DeskTokenStore(secrets).get(), "eyJ.a.b");
  store.clear();
  EXPECT_TRUE(secrets.contents().empty());
  EXPECT_EQ(store.get(), std::nullopt);
}

TEST(DeskTokenStore, WithoutASecretServiceTheTokenLivesInMemoryOnly) {
  platform::fake::FakeSecretStore secrets;
  secrets.set_unreachable("The name org.freedesktop.secrets was not provided");
  DeskTokenStore store(secrets);
  EXPECT_EQ(store.get(), std::nullopt);
  store.set("eyJ.a.b");
  EXPECT_EQ(store.get(), "eyJ.a.b");
  // The store keeps to memory for the session, even if the service turns up later.
  secrets.set_unreachable(std::nullopt);
  EXPECT_EQ(store.get(), "eyJ.a.b");
  EXPECT_TRUE(secrets.contents().empty());
  store.clear();
  EXPECT_EQ(store.get(), std::nullopt);
}

}  // namespace
}  // namespace korrin::site
