/*
 * Checks how the site addresses are overridden for development and how they reach the pages.
 * with_dev_origins takes the built-in settings and a JSON object of origins, and gives back either
 * a changed copy or an error. page_settings_script then turns the program's settings into a script
 * that defines one frozen object.
 */
#include "common/site_settings.h"

#include <gtest/gtest.h>

#include "shell/page_scripts.h"

namespace korrin {
namespace {

SiteSettings sample() {
  return {"https://site.example",
          "https://desk.example",
          "https://daily.example",
          "https://pic.example",
          "https://dl.example",
          "42",
          "",
          false};
}

// Bases that the JSON does not name keep their sample value, as desk_base does here.
TEST(SiteSettings, DevOriginsReplaceOnlyTheNamedBases) {
  Result<SiteSettings> out = with_dev_origins(
      sample(),
      R"({"site":"http://127.0.0.1:4100","download":"https://127.0.0.1:4104","pic":"http://[::1]:80"})");
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->site_base, "http://127.0.0.1:4100");
  EXPECT_EQ(out->download_base, "https://127.0.0.1:4104");
  EXPECT_EQ(out->pic_base, "http://[::1]:80");
  EXPECT_EQ(out->desk_base, "https://desk.example");
  EXPECT_EQ(out->dev_ssid, "42");
}

TEST(SiteSettings, BadDevOriginsAreRefusedWhole) {
  // An origin is a scheme, a host and an optional port, so a trailing slash, an empty port or a
  // six-digit one is refused. In the sixth text the good "site" does not save the bad "pic".
  for (const char* json :
       {"[]", "not json", R"({"site":"ftp://127.0.0.1"})", R"({"site":"http://127.0.0.1/"})",
        R"({"desk":5})", R"({"site":"http://127.0.0.1:1","pic":"http://a/b"})",
        R"({"site":"http://127.0.0.1:"})", R"({"site":"http://127.0.0.1:123456"})",
        R"({"site":"http://[::1]x"})", R"({"site":"http://127.0.0.1\"});alert(1);//"})"}) {
    EXPECT_FALSE(with_dev_origins(sample(), json).ok()) << json;
  }
}

TEST(SiteSettings, PagesGetTheSettingsAsFrozenData) {
  const std::string script = shell::page_settings_script("0.3.5");
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(script.rfind("window.__KORRIN_SETTINGS__ = Object.freeze({", 0), 0u) << script;
  EXPECT_NE(script.find("\"siteBase\":\"" + site_settings().site_base + "\""), std::string::npos);
  EXPECT_NE(script.find("\"appVersion\":\"0.3.5\""), std::string::npos);
}

}  // namespace
}  // namespace korrin
