// korrin-tool-app on a Linux desktop: one instance per user, the main window with its pages, and
// the command bridge between pages and the program.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app_wiring.h"
#include "app/ui_assets.h"
#include "common/start_trace.h"
#include "platform/executable_dir.h"
#include "platform/gtk/gtk_window_host.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/process_graphics.h"
#include "platform/linux/gio_system.h"
#include "platform/linux/unix_socket_instance.h"
#include "platform/timing.h"
#include "platform/x11/x11_input.h"
#include "shell/app_identity.h"
#include "shell/app_version.h"
#include "shell/asset_scope.h"
#include "shell/dispatcher.h"
#include "shell/event_bus.h"
#include "shell/main_window_placement.h"
#include "shell/page_messages.h"
#include "shell/page_scripts.h"
#include "shell/permissions.h"
#include "shell/single_instance_guard.h"
#include "shell/user_data_dir.h"
#include "shell/window_background.h"
#include "shell/window_ops.h"

namespace {

using namespace korrin;
namespace gtkp = platform::gtk;

platform::WindowSpec main_window_spec() {
  platform::WindowSpec window_spec;
  window_spec.label = std::string(shell::kMainWindow);
  window_spec.page = "index.html";
  window_spec.title = shell::kProductName;
  window_spec.inner_size = {1000, 760};
  window_spec.resizable = false;
  window_spec.maximizable = false;
  window_spec.decorations = false;
  window_spec.transparent = true;
  window_spec.shadow = false;
  window_spec.focused = true;
  window_spec.refit_zoom_on_scale_change = true;
  window_spec.browser_arguments =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,CalculateNativeWinOcclusion "
      "--disable-background-timer-throttling --disable-renderer-backgrounding "
      "--disable-backgrounding-occluded-windows";
  return window_spec;
}

// Wakes the main loop's thread whenever the worker pool has finished, so shutdown can keep
// serving the workers' calls onto the main thread until they are done.
void join_workers_while_serving_main(asio::thread_pool& workers) {
  std::atomic<bool> joined = false;
  std::thread joiner([&] {
    workers.join();
    joined = true;
    g_main_context_wakeup(nullptr);
  });
  while (!joined) g_main_context_iteration(nullptr, TRUE);
  joiner.join();
}

// SIGTERM and SIGINT end the program the way its own quit does: the main loop ends, the
// performance stops and gives back every key it held and their repeat setting.
gboolean quit_on_signal(gpointer) {
  if (gtk_main_level() > 0) gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  start_trace("main");
  // Before any other thread exists, so that the performance thread inherits it; a second
  // instance does it too.
  platform::prepare_process_timing();
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  // Automation (WebDriver) mode: the driver asks for the windows. "--automation-window=LABEL"
  // (repeatable) names the windows it gets, in order, so tests can act as any kind of window;
  // without it the driver gets the main window.
  bool automation = false;
  std::vector<std::string> automation_labels;
  for (std::string_view argument : arguments.subspan(1)) {
    if (argument == "--automation") automation = true;
    if (argument.starts_with("--automation-window=")) {
      automation = true;
      automation_labels.emplace_back(
          argument.substr(std::string_view("--automation-window=").size()));
    }
  }
  if (automation_labels.empty()) automation_labels.emplace_back(shell::kMainWindow);
  const std::string app_version = shell::read_app_version(platform::executable_dir());
  // "--version" prints the running version, so an installation can be asked which one it has.
  if (std::find(arguments.begin(), arguments.end(), std::string_view("--version")) !=
      arguments.end()) {
    std::printf("%s\n", app_version.c_str());
    return 0;
  }

  gtkp::keep_gl_out_of_this_process();
  gtk_init(&argc, &argv);
  gtkp::restore_environment_after_gtk_init();
  gtkp::mark_main_thread();
  start_trace("gtk_init");

  gtkp::GtkWindowHost* host_ptr = nullptr;
  platform::linux_desktop::UnixSocketInstanceClaim claim(shell::kAppIdentifier, [&host_ptr] {
    gtkp::post_to_main([&host_ptr] {
      auto main_window = host_ptr ? host_ptr->find(shell::kMainWindow) : nullptr;
      if (!main_window) return;
      (void)main_window->unminimize();
      (void)main_window->focus();
    });
  });
  const bool relaunched = shell::has_relaunch_argument(arguments);
  const auto guard = shell::run_single_instance_guard(
      claim, relaunched, [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
  if (guard == shell::GuardOutcome::HandOver) return 0;
  start_trace("single_instance");

  const std::filesystem::path data_dir = shell::user_data_dir();
  shell::EventBus events;
  shell::CommandRegistry commands;
  asio::thread_pool workers(4);
  std::unique_ptr<shell::Dispatcher> dispatcher;
  // The state registry's objects refer to the platform objects, so it is declared after them and
  // destroyed first; the callbacks, made before it, reach it through this pointer.
  shell::StateRegistry* state_ptr = nullptr;

  gtkp::HostCallbacks callbacks;
  callbacks.find_asset = [](std::string_view path) -> std::optional<gtkp::Asset> {
    auto file = app::find_ui_file(path);
    if (!file) return std::nullopt;
    return gtkp::Asset{std::string(app::mime_type_of(path)), file->bytes};
  };
  shell::AssetScope local_files;
  callbacks.find_local_file =
      [&local_files](std::string_view path) -> std::optional<gtkp::LocalFile> {
    auto file = local_files.resolve(path);
    if (!file) return std::nullopt;
    return gtkp::LocalFile{*file, std::string(app::mime_type_of(file->string()))};
  };
  callbacks.on_message = [&](const std::string& label, const std::string& message,
                             gtkp::Reply reply) {
    shell::handle_page_message(*dispatcher, events, label, message, std::move(reply));
  };
  callbacks.may_do = [](const std::string& label, const std::string& op) {
    auto known = shell::window_op_named(op);
    return known && shell::window_may_do(label, *known);
  };
  callbacks.on_moved = [&](const std::string& label) {
    if (label != shell::kMainWindow) return;
    if (auto main_window = host_ptr->find(label)) {
      shell::save_main_window_position(*main_window, data_dir);
    }
  };
  callbacks.on_close_request = [&](const std::string& label) {
    if (label == shell::kEditorWindow) return app::editor_may_close(*state_ptr, events);
    if (label != shell::kMainWindow) return true;
    // Closing bubbles takes their lock, which a bubble command on a worker may hold while it
    // waits for this thread; so everything after saving the place runs on a worker.
    if (auto main_window = host_ptr->find(label)) {
      shell::save_main_window_position(*main_window, data_dir);
    }
    asio::post(workers, [&] { app::close_main_window_dependents(*state_ptr, *host_ptr, events); });
    return true;
  };
  callbacks.on_destroyed = [&](const std::string&) {
    if (host_ptr->windows().empty()) gtk_main_quit();
  };

  gtkp::GtkWindowHost host(std::move(callbacks), data_dir / "webview",
                           shell::page_settings_script(app_version), automation);
  host_ptr = &host;
  // Page messages are only read by the main loop, once the commands below are registered.
  dispatcher = std::make_unique<shell::Dispatcher>(commands, events, workers, gtkp::post_to_main);

  // The main window and its web process come first: the web process starts and loads the page
  // while the rest of the program is set up.
  if (automation) {
    std::vector<platform::WindowSpec> window_specs;
    for (const std::string& label : automation_labels) {
      window_specs.push_back(main_window_spec());
      window_specs.back().label = label;
    }
    host.set_automation_windows(std::move(window_specs));
  } else {
    platform::WindowSpec window_spec = main_window_spec();
    window_spec.background_until_painted = shell::remembered_window_background(data_dir);
    auto created = host.create(window_spec);
    if (!created) {
      g_printerr("korrin-tool-app: %s\n", created.error().c_str());
      return 1;
    }
    shell::restore_main_window_position(**created, host, data_dir);
    start_trace("main_window");
  }

  platform::linux_desktop::GioSystem system;
  auto input = platform::X11Input::open();
  if (!input) {
    g_printerr("korrin-tool-app: %s\n", input.error().c_str());
    return 1;
  }
  platform::Clock& clock = platform::monotonic_clock();
  shell::StateRegistry state;
  state_ptr = &state;
  app::wire_application(state, commands, {host, system, **input, clock}, events,
                        {data_dir, [&claim] {
                           // The loop ends after this call: leaving it still delivers the
                           // command's answer while the workers are joined, then stops and joins
                           // the performance, and main returns 0.
                           claim.release();
                           gtkp::post_to_main(gtk_main_quit);
                         }});
  events.subscribe([&host](const std::string& name, const Json& payload) {
    host.deliver_event(name, payload.dump());
  });
  app::restore_left_note_key_repeat(state);
  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);

  // The cached daily map pictures are the only local files pages may show.
  if (auto maps = shell::choose_daily_map_dir(platform::executable_dir(), data_dir))
    local_files.allow(*maps);

  start_trace("main_loop");
  gtk_main();
  join_workers_while_serving_main(workers);
  app::end_performance(state);
  return 0;
}
