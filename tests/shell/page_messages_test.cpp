/*
 * Sends raw JSON messages through handle_page_message and checks the reply that comes back through
 * its callback. The send helper turns that callback into a plain return value, so each test reads
 * as one request and one Replied. Invoke messages run commands registered on the harness, and emit
 * messages show up in its recorded events.
 */
#include "shell/page_messages.h"

#include <gtest/gtest.h>

#include "bridge_harness.h"

namespace korrin::shell {
namespace {

struct Replied {
  bool ok = false;
  std::string text;
  int count = 0;
};

// Blocks until the callback has fired. The callback writes to this function's locals by reference,
// so returning before the reply would leave it with dangling references.
Replied send(testing::BridgeHarness& bridge, const std::string& label, const std::string& message) {
  Replied replied;
  std::promise<void> done;
  handle_page_message(bridge.dispatcher, bridge.events, label, message,
                      [&](bool ok, const std::string& text) {
                        // The braces are evaluated before the assignment, so the old count is
                        // still there to add to. One reply gives 1, and a second would make
                        // set_value throw.
                        replied = {ok, text, replied.count + 1};
                        done.set_value();
                      });
  done.get_future().wait();
  return replied;
}

// The command returns its caller, so the reply shows which label was used: "score-editor" from the
// window, not the "main" written inside the message.
TEST(PageMessages, CallsGoThroughTheDispatcherWithTheWindowsOwnLabel) {
  testing::BridgeHarness bridge;
  bridge.registry.add("is_running_as_admin", [](ArgReader&) -> CommandRun {
    return [](const CallContext& context) -> Result<Json> { return Json(context.caller); };
  });
  const Replied allowed =
      send(bridge, "score-editor",
           R"({"kind":"invoke","cmd":"is_running_as_admin","args":{},"label":"main"})");
  EXPECT_TRUE(allowed.ok);
  EXPECT_EQ(allowed.text, "\"score-editor\"");
  EXPECT_EQ(allowed.count, 1);
  const Replied refused =
      send(bridge, "bubble-demo", R"({"kind":"invoke","cmd":"is_running_as_admin"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "command is_running_as_admin not allowed for window \"bubble-demo\"");
}

TEST(PageMessages, EventsFromPagesReachEveryoneUnlessTheNameIsBad) {
  testing::BridgeHarness bridge;
  const Replied sent =
      send(bridge, "score-editor",
           R"({"kind":"emit","name":"score-editor-replace-confirmed","payload":"b"})");
  EXPECT_TRUE(sent.ok);
  ASSERT_EQ(bridge.recorded.size(), 1u);
  EXPECT_EQ(bridge.recorded[0].payload, Json("b"));

  const Replied refused = send(bridge, "main", R"({"kind":"emit","name":"bad name!"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(bridge.recorded.size(), 1u);
}

TEST(PageMessages, UnreadableMessagesAreRefused) {
  testing::BridgeHarness bridge;
  // In order: not JSON, not an object, no command name, an unknown kind, and an event name that is
  // not a string.
  for (const char* message : {"not json", "[]", R"({"kind":"invoke"})",
                              R"({"kind":"eval","cmd":"x"})", R"({"kind":"emit","name":5})"}) {
    const Replied replied = send(bridge, "main", message);
    EXPECT_FALSE(replied.ok) << message;
    EXPECT_EQ(replied.text, "unreadable bridge message") << message;
  }
}

}  // namespace
}  // namespace korrin::shell
