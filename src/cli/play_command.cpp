// korrin-cli play: performs a score file into the focused window (X11 or Windows), with the hotkeys
// of a performance (F8 play and pause, F9 stop, F6 and F7 slower and faster), printing its statuses
// as JSON lines. Like the desktop program it keeps the note keys from repeating meanwhile, with
// the player's setting saved in the same data folder. With --dry-run it rehearses on the real clock
// without a display: it begins right after the loaded phase and prints every input it would have
// sent.
#include <atomic>
#include <cmath>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_io.h"
#include "cli/schedule_flags.h"
#include "cli/subcommands.h"
#include "harmonica_ingame/note_key_repeat.h"
#include "harmonica_ingame/performance_status.h"
#include "harmonica_ingame/play_loop.h"
#include "harmonica_ingame/speed.h"
#include "platform/fake/fake_input.h"
#include "platform/timing.h"
#include "shell/user_data_dir.h"
#ifdef KORRIN_HAVE_X11
#include "platform/x11/x11_input.h"
#elif defined(_WIN32)
#include "platform/win32/win32_input.h"
#endif

namespace korrin::cli {
namespace {

using platform::Nanos;

struct PlayOptions {
  std::string file;
  ScheduleFlags schedule;
  std::optional<double> speed;
  std::optional<double> max_speed;
  bool dry_run = false;
};

// Ctrl-C ends the performance the way the stop hotkey does, so nothing stays pressed.
std::atomic<ingame::PlayControl*> g_control{nullptr};
void request_stop(int) {
  if (ingame::PlayControl* control = g_control.load()) control->stop_requested = true;
}

void print_line(const Json& line) { std::cout << line.dump() << std::endl; }

// Statuses as {"status":...}, speed changes as {"speed":x}; remembers when playback began, so
// the dry run can time its inputs from there.
class LineSink : public EventSink {
 public:
  explicit LineSink(platform::Clock& clock) : clock_(clock) {}

  void emit(const std::string& name, const Json& payload) override {
    if (name == ingame::kStatusEvent) {
      if (!playback_start_ && payload.value("phase", "") == "playing")
        playback_start_ = clock_.now();
      print_line(Json{{"status", payload}});
    } else if (name == ingame::kSpeedEvent) {
      print_line(payload);
    }
  }

  Nanos playback_start() const { return playback_start_.value_or(Nanos{0}); }

 private:
  platform::Clock& clock_;
  std::optional<Nanos> playback_start_;
};

Json input_line(const platform::fake::InputRecord& record, Nanos origin) {
  const double ms = static_cast<double>((record.t - origin).count()) / 1e6;
  Json line;
  line["t_ms"] = json_number(std::round(ms * 1000) / 1000);
  line["input"] = platform::fake::input_kind_name(record.kind);
  const bool key = record.kind == platform::fake::InputRecord::Kind::KeyDown ||
                   record.kind == platform::fake::InputRecord::Kind::KeyUp;
  line[key ? "slot" : "button"] = record.code;
  return line;
}

Result<std::unique_ptr<platform::Input>> open_input(bool dry_run, LineSink& sink) {
  if (dry_run) {
    auto recorder = std::make_unique<platform::fake::FakeInput>(platform::monotonic_clock());
    recorder->on_input([&sink](const platform::fake::InputRecord& record) {
      print_line(input_line(record, sink.playback_start()));
    });
    return std::unique_ptr<platform::Input>(std::move(recorder));
  }
#ifdef KORRIN_HAVE_X11
  auto display = platform::X11Input::open();
  if (!display) return Error{display.error()};
  return std::unique_ptr<platform::Input>(std::move(*display));
#elif defined(_WIN32)
  return std::unique_ptr<platform::Input>(std::make_unique<platform::win32::Win32Input>());
#else
  return Error{"korrin-cli was built without X11 input; use --dry-run"};
#endif
}

void play(const PlayOptions& o) {
  auto bytes = read_input_file(o.file);
  if (!bytes) return fail(bytes.error());
  const double max_speed = ingame::start_max_speed(o.max_speed);
  const double speed = ingame::start_speed(o.speed, max_speed);
  auto plan = plan_from_flags(*bytes, o.schedule, speed);
  if (!plan) return fail(plan.error());

  platform::prepare_process_timing();
  platform::Clock& clock = platform::monotonic_clock();
  LineSink sink(clock);
  auto input = open_input(o.dry_run, sink);
  if (!input) return fail(input.error());

  auto control = std::make_shared<ingame::PlayControl>();
  control->max_speed = ingame::thousandths(max_speed);
  control->speed = ingame::thousandths(speed);
  control->running = true;

  ingame::NoteKeyRepeat note_repeat(**input, shell::user_data_dir() / ingame::kNoteKeyRepeatFile);
  if (!o.dry_run) note_repeat.restore_left_over();

  g_control = control.get();
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  const ingame::PerformanceEnd end = ingame::run_performance(ingame::performance_job(
      {sink, control, {}, 0, **input, clock, !o.dry_run, o.dry_run ? nullptr : &note_repeat},
      std::move(*plan)));
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  g_control = nullptr;
  if (end.phase == ingame::PerformancePhase::Error) fail(end.message);
}

}  // namespace

void add_play_command(CLI::App& app) {
  auto o = std::make_shared<PlayOptions>();
  auto* play_cmd = app.add_subcommand("play", kPlayHelp);
  play_cmd->add_option("FILE", o->file, "Standard MIDI File")->required();
  add_schedule_flags(play_cmd, o->schedule);
  play_cmd->add_option("--speed", o->speed, "speed factor of the score tempo (default 1)");
  play_cmd->add_option("--max-speed", o->max_speed, "upper speed bound, 0.5..1.5 (default 1.5)");
  play_cmd->add_flag("--dry-run", o->dry_run,
                     "print the inputs instead of sending them; needs no display");
  play_cmd->callback([o] { play(*o); });
}

}  // namespace korrin::cli
