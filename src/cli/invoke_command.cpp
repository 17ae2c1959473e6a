// invoke: one command of the page bridge through the real dispatcher and access table, called as
// if from a window, with in-memory windows and a desktop that opens nothing.
#include <asio/thread_pool.hpp>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>

#include "app/app_wiring.h"
#include "cli/cli_io.h"
#include "cli/subcommands.h"
#include "platform/fake/fake_input.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_window.h"
#include "platform/timing.h"
#include "shell/dispatcher.h"
#include "shell/event_bus.h"
#include "shell/user_data_dir.h"

namespace korrin::cli {
namespace {

// Sets a refused call apart from a command that ran and failed (1) and from bad usage (2).
constexpr int kExitRefused = 3;

// An empty data_dir stands for the user's own data folder and an empty events_file for no event
// log.
struct InvokeOptions {
  std::string window = "main";
  std::string data_dir;
  std::string events_file;
  std::string command;
  std::string args_json = "{}";
};

// The windows a page could call from: a main window on one full-HD monitor.
void set_up_desktop(platform::fake::FakeWindowHost& windows) {
  windows.set_monitors({platform::Monitor{{0, 0}, {1920, 1080}, 1.0}}, 0);
  platform::WindowSpec main;
  main.label = "main";
  main.inner_size = {1000, 760};
  // Centres the window on the monitor: (1920 - 1000) / 2 = 460 and (1080 - 760) / 2 = 160.
  main.position = platform::LogicalPoint{460, 160};
  (void)windows.create(main);
}

void run_invoke(const InvokeOptions& options) {
  // With exceptions off, bad text gives a discarded value instead of a throw. Only the syntax is
  // checked here: valid JSON that is not an object goes on to the dispatcher.
  Json args = Json::parse(options.args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    std::cerr << "ARGS_JSON is not valid JSON\n";
    exit_code() = kExitUsage;
    return;
  }

  shell::EventBus events;
  std::ofstream event_log;
  std::mutex event_log_mutex;
  if (!options.events_file.empty()) {
    // Append mode keeps the lines of earlier runs in the same file.
    event_log.open(options.events_file, std::ios::app);
    if (!event_log) {
      fail("无法写入事件文件: " + options.events_file);
      return;
    }
    events.subscribe([&](const std::string& name, const Json& payload) {
      // Events may be sent from a worker thread as well as from this one; the lock keeps each JSON
      // line whole.
      std::lock_guard lock(event_log_mutex);
      event_log << Json{{"event", name}, {"payload", payload}}.dump() << '\n' << std::flush;
    });
  }

  platform::fake::FakeWindowHost windows;
  platform::fake::FakeSystem system;
  // A performance started here records its input instead of pressing keys.
  platform::Clock& clock = platform::monotonic_clock();
  platform::fake::FakeInput input(clock);
  set_up_desktop(windows);
  shell::StateRegistry state;
  shell::CommandRegistry commands;
  const std::filesystem::path data_dir =
      options.data_dir.empty() ? shell::user_data_dir() : std::filesystem::path(options.data_dir);
  // Fills the state and the command registry, so it has to come before the dispatch. Calling the
  // lambda ends the whole process with kExitOk, without waiting for an answer.
  app::wire_application(state, commands, {windows, system, input, clock}, events,
                        {data_dir, [] { std::exit(kExitOk); }});

  asio::thread_pool workers(2);
  // Without an event loop the waiting thread is the main thread; answers need no hop.
  shell::Dispatcher dispatcher(commands, events, workers, [](std::function<void()> f) { f(); });
  std::promise<shell::Answer> answered;
  // The answer may come from a worker thread, so it travels through a promise while this thread
  // waits. The callback must run exactly once: a second set_value throws, and without a first one
  // the wait does not end.
  dispatcher.dispatch(options.window, options.command, args,
                      [&answered](shell::Answer answer) { answered.set_value(std::move(answer)); });
  const shell::Answer answer = answered.get_future().get();
  // Lets work still on the pool finish after the answer, while the log, registries and fakes it
  // may refer to still exist.
  workers.join();

  switch (answer.kind) {
    case shell::Answer::Kind::Value:
      print_json(answer.value);
      break;
    case shell::Answer::Kind::Failed:
      fail(answer.text);
      break;
    case shell::Answer::Kind::Refused:
      std::cerr << answer.text << '\n';
      exit_code() = kExitRefused;
      break;
  }
}

}  // namespace

void add_invoke_command(CLI::App& app) {
  // CLI11 writes into this struct during the parse, after this function has returned; the
  // callback's copy of the pointer keeps it alive until then.
  auto options = std::make_shared<InvokeOptions>();
  CLI::App* invoke = app.add_subcommand("invoke", kInvokeHelp);
  invoke->add_option("--window", options->window, "label of the calling window")
      ->capture_default_str();
  invoke->add_option("--data-dir", options->data_dir, "the program's data folder");
  invoke->add_option("--events", options->events_file,
                     "append the events sent during the call to FILE, one JSON line each");
  invoke->add_option("COMMAND", options->command, "command name")->required();
  invoke->add_option("ARGS_JSON", options->args_json, "JSON object of arguments")
      ->capture_default_str();
  invoke->callback([options] { run_invoke(*options); });
}

}  // namespace korrin::cli
