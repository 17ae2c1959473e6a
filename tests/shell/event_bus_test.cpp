/*
 * Checks which event names are allowed and how the bus treats the others: publish() reports a bad
 * name through its status, while a bad name given to emit() reaches no subscriber. Subscribers
 * receive events in sending order until they unsubscribe.
 */
#include "shell/event_bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace korrin::shell {
namespace {

TEST(EventNames, AllowLettersDigitsAndTheFourMarksOnly) {
  for (const char* name : {"harmonica-ingame", "app-theme-changed", "a/b:c_d", "X9"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  for (const char* name : {"", "bad name", "emoji-\xF0\x9F\x8E\xB5", "a.b", "a\nb", "<x>"}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
}

TEST(EventBus, DeliversToEverySubscriberAndRefusesBadNames) {
  EventBus bus;
  std::vector<std::string> first, second;
  bus.subscribe([&](const std::string& name, const Json&) { first.push_back(name); });
  const auto id =
      bus.subscribe([&](const std::string& name, const Json&) { second.push_back(name); });

  EXPECT_TRUE(bus.publish("app-theme-changed", Json("dark")).ok());
  const Status refused = bus.publish("app theme", Json("dark"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("invalid event name \"app theme\""), std::string::npos);
  // This bad name must leave both lists unchanged. The second subscriber leaves before the last
  // event, so its list ends one entry shorter than the first.
  bus.emit("not ok", nullptr);
  bus.unsubscribe(id);
  bus.emit("harmonica-local-songs-changed", nullptr);

  EXPECT_EQ(first,
            (std::vector<std::string>{"app-theme-changed", "harmonica-local-songs-changed"}));
  EXPECT_EQ(second, (std::vector<std::string>{"app-theme-changed"}));
}

}  // namespace
}  // namespace korrin::shell
