// How the bridge runs what it accepts: arguments are read before any work, sync work runs inside
// the call, async work on a worker with the answer brought back through the main-thread poster.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge_harness.h"

namespace korrin::shell {
namespace {

TEST(Dispatch, UnreadableArgumentsAreRefusedBeforeTheCommandRuns) {
  testing::BridgeHarness bridge;
  std::atomic<int> runs = 0;
  // A command has two stages: the outer function reads the arguments and returns the closure that
  // does the work. Because speed is read in the capture initialiser, a failed read is known before
  // the closure is ever called, and the dispatcher can drop it. Reading inside the closure instead
  // would let the command start on bad input.
  bridge.registry.add("set_harmonica_play_speed", [&](ArgReader& args) -> CommandRun {
    return [&, speed = args.number("speed")](const CallContext&) -> Result<Json> {
      ++runs;
      return Json(speed);
    };
  });
  struct Case {
    Json args;
    std::string refusal;
  };
  const std::string prefix = "invalid arguments for command set_harmonica_play_speed: ";
  for (const Case& c : {
           Case{Json::object(), prefix + "missing required key \"speed\""},
           Case{{{"speed", nullptr}}, prefix + "missing required key \"speed\""},
           Case{{{"speed", "1.5"}}, prefix + "\"speed\" must be a number"},
           Case{Json::array({1.5}), prefix + "expected an object"},
           Case{Json("speed"), prefix + "expected an object"},
       }) {
    const Answer answer = bridge.call("main", "set_harmonica_play_speed", c.args);
    EXPECT_EQ(answer.kind, Answer::Kind::Refused) << c.args;
    EXPECT_EQ(answer.text, c.refusal);
  }
  // Still zero after five refused calls, so the closure was never entered for any of them.
  EXPECT_EQ(runs, 0);
  // A key the command does not read is no reason to refuse the call.
  const Answer ok =
      bridge.call("main", "set_harmonica_play_speed", {{"speed", 1.25}, {"extra", 1}});
  EXPECT_EQ(ok.kind, Answer::Kind::Value);
  EXPECT_EQ(ok.value, Json(1.25));
}

TEST(Dispatch, NullArgumentsCountAsAnEmptyObject) {
  testing::BridgeHarness bridge;
  bridge.registry.add("stop_harmonica_ingame", [](ArgReader&) -> CommandRun {
    return [](const CallContext&) -> Result<Json> { return Json(nullptr); };
  });
  // Null is the one non-object accepted as arguments; the array and the string in the test above
  // are refused with "expected an object". The command's own null result is still an ordinary
  // Value answer.
  EXPECT_EQ(bridge.call("main", "stop_harmonica_ingame", Json(nullptr)).kind, Answer::Kind::Value);
}

TEST(Dispatch, CommandFailuresAndFaultsComeBackAsFailedWithTheirText) {
  testing::BridgeHarness bridge;
  bridge.registry.add("harmonica_read_local_midi", [](ArgReader&) -> CommandRun {
    return [](const CallContext&) -> Result<Json> { return Error{"本地曲谱不存在"}; };
  });
  // A thrown exception and a returned Error end in the same Failed kind, with what() as the text.
  // Refused is kept for calls whose arguments could not be read.
  bridge.registry.add("site_http", [](ArgReader&) -> CommandRun {
    return [](const CallContext&) -> Result<Json> { throw std::runtime_error("boom"); };
  });
  const Answer failed = bridge.call("main", "harmonica_read_local_midi");
  EXPECT_EQ(failed.kind, Answer::Kind::Failed);
  EXPECT_EQ(failed.text, "本地曲谱不存在");
  const Answer faulted = bridge.call("main", "site_http");
  EXPECT_EQ(faulted.kind, Answer::Kind::Failed);
  EXPECT_EQ(faulted.text, "boom");
}

TEST(Dispatch, SyncRunsInsideTheCallAsyncRunsOnAWorkerAndAnswersThroughThePoster) {
  CommandRegistry registry;
  EventBus events;
  asio::thread_pool workers(1);
  std::vector<std::function<void()>> main_queue;
  std::mutex queue_mutex;
  // This poster only queues, unlike the harness's, which runs the function at once. That makes the
  // moment between the worker finishing and the main thread delivering the answer observable. The
  // lock is needed because the poster is called from the worker.
  Dispatcher dispatcher(registry, events, workers, [&](std::function<void()> f) {
    std::lock_guard lock(queue_mutex);
    main_queue.push_back(std::move(f));
  });
  const auto main_thread = std::this_thread::get_id();
  std::thread::id sync_thread, async_thread;
  // Both commands are registered in the same way, with nothing here marking one as sync, so the
  // choice follows from the command name. Renaming either one could change which path the test
  // exercises.
  registry.add("stop_harmonica_ingame", [&](ArgReader&) -> CommandRun {
    return [&](const CallContext&) -> Result<Json> {
      sync_thread = std::this_thread::get_id();
      return Json("sync");
    };
  });
  registry.add("close_bubble_window", [&](ArgReader&) -> CommandRun {
    return [&](const CallContext&) -> Result<Json> {
      async_thread = std::this_thread::get_id();
      return Json("async");
    };
  });

  std::optional<Answer> sync_answer;
  dispatcher.dispatch("main", "stop_harmonica_ingame", Json::object(),
                      [&](Answer a) { sync_answer = std::move(a); });
  // Checked straight after dispatch returns, without waiting or draining the queue: a sync answer
  // must already have been delivered.
  ASSERT_TRUE(sync_answer);
  EXPECT_EQ(sync_answer->value, Json("sync"));
  EXPECT_EQ(sync_thread, main_thread);

  std::optional<Answer> async_answer;
  dispatcher.dispatch("main", "close_bubble_window", Json::object(),
                      [&](Answer a) { async_answer = std::move(a); });
  // Blocks until the pool has no work left. After that no worker can touch async_thread or
  // main_queue, so they are read below without the lock.
  workers.wait();
  EXPECT_NE(async_thread, main_thread);
  EXPECT_FALSE(async_answer) << "answered before the main thread ran the posted answer";
  ASSERT_EQ(main_queue.size(), 1u);
  // Plays the part of the main thread; the answer callback runs only inside this call.
  main_queue.front()();
  ASSERT_TRUE(async_answer);
  EXPECT_EQ(async_answer->value, Json("async"));
}

TEST(Dispatch, CommandsSeeTheCallerAndEmitToEveryone) {
  testing::BridgeHarness bridge;
  bridge.registry.add("remember_bubble_position", [](ArgReader&) -> CommandRun {
    return [](const CallContext& context) -> Result<Json> {
      context.events.emit("harmonica-speed", {{"speed", 1.5}});
      return Json(context.caller);
    };
  });
  EXPECT_EQ(bridge.call("bubble-demo", "remember_bubble_position").value, Json("bubble-demo"));
  // The event is emitted before the command returns and call() waits for the answer, so the record
  // is complete and can be read without a lock.
  ASSERT_EQ(bridge.recorded.size(), 1u);
  EXPECT_EQ(bridge.recorded[0].name, "harmonica-speed");
  EXPECT_EQ(bridge.recorded[0].payload, Json({{"speed", 1.5}}));
}

TEST(Dispatch, ADevelopmentBuildNotesEveryArgumentKeyTheCommandNeverRead) {
  CommandRegistry registry;
  EventBus events;
  asio::thread_pool workers(1);
  std::vector<std::string> lines;
  Dispatcher dispatcher(
      registry, events, workers, [](std::function<void()> f) { f(); },
      [&lines](const std::string& line) { lines.push_back(line); });
  // Asking for a key counts as reading it even when its value is null, so "speed" is not reported
  // and falls back to 1.0.
  registry.add("set_harmonica_play_speed", [](ArgReader& args) -> CommandRun {
    return [speed = args.optional_number("speed")](const CallContext&) -> Result<Json> {
      return Json(speed.value_or(1.0));
    };
  });
  std::optional<Answer> answer;
  dispatcher.dispatch("main", "set_harmonica_play_speed",
                      Json{{"speed", nullptr}, {"sped", 1.5}, {"max", 2}},
                      [&answer](Answer a) { answer = std::move(a); });
  // Nothing waits here, so the test relies on this command answering inside dispatch.
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, Json(1.0)) << "an unread key still leaves the call to run";
  // The notes follow the order in which the keys were given, not the alphabet: "sped" comes before
  // "max".
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "command set_harmonica_play_speed does not read the argument \"sped\"",
                       "command set_harmonica_play_speed does not read the argument \"max\""}));
  workers.join();
}

}  // namespace
}  // namespace korrin::shell
