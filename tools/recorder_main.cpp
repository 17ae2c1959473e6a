// korrin-recorder: a window that prints every key and button event it receives as a JSON line
// with its CLOCK_MONOTONIC receive time, until SIGINT or SIGTERM. It prints {"ready":WINDOW}
// once it has the focus and the pointer.
//   korrin-recorder [DISPLAY]
// With --frame-rate F it is the game model instead: it reads the keys and buttons F times a
// second and prints each note a game would strike, {"frame":N,"t_ns":T,"key":"z","buttons":[0]},
// the buttons as the performance numbers them (0 left, 1 middle, 2 right) and held at the frame
// before. The frames count from 0 at the ready line.
//   korrin-recorder --frame-rate F [DISPLAY]
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/recorder_window.h"

namespace {

std::atomic<bool> g_stop{false};

void request_stop(int) { g_stop = true; }

void print_events(korrin::tools::RecorderWindow& recorder) {
  while (!g_stop) {
    for (const auto& in : recorder.read(100)) {
      const bool key = in.kind == korrin::tools::ReceivedInput::Kind::KeyDown ||
                       in.kind == korrin::tools::ReceivedInput::Kind::KeyUp;
      if (key)
        std::printf("{\"t_ns\":%lld,\"event\":\"%s\",\"key\":\"%s\",\"repeat\":%s}\n",
                    static_cast<long long>(in.t_ns), received_kind_name(in.kind),
                    recorder.key_name(in.code).c_str(), in.repeat ? "true" : "false");
      else
        std::printf("{\"t_ns\":%lld,\"event\":\"%s\",\"button\":%u}\n",
                    static_cast<long long>(in.t_ns), received_kind_name(in.kind), in.code);
    }
    std::fflush(stdout);
  }
}

// Frames on absolute deadlines, so a late wake-up delays one frame and not the ones after it.
void print_frames(korrin::tools::RecorderWindow& recorder, double frame_rate) {
  const std::int64_t start = korrin::tools::monotonic_ns();
  for (std::int64_t frame = 1; !g_stop; ++frame) {
    const std::int64_t due =
        start + static_cast<std::int64_t>(static_cast<double>(frame) * 1e9 / frame_rate);
    const timespec at{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0 && !g_stop) {
    }
    const std::int64_t now = korrin::tools::monotonic_ns();
    bool printed = false;
    for (const auto& note : recorder.sample_frame()) {
      std::string buttons;
      for (unsigned int b = 0; b < 3; ++b)
        if (note.buttons >> b & 1) buttons += (buttons.empty() ? "" : ",") + std::to_string(b);
      std::printf("{\"frame\":%lld,\"t_ns\":%lld,\"key\":\"%s\",\"buttons\":[%s]}\n",
                  static_cast<long long>(frame), static_cast<long long>(now),
                  recorder.key_name(note.keycode).c_str(), buttons.c_str());
      printed = true;
    }
    if (printed) std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double frame_rate = 0;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--frame-rate") {
    frame_rate = arg + 1 < argc ? std::atof(argv[arg + 1]) : 0;
    if (!(frame_rate > 0 && frame_rate <= 1000)) {
      std::fprintf(stderr, "--frame-rate needs a rate of 1 to 1000 frames per second\n");
      return 2;
    }
    arg += 2;
  }
  std::string error;
  auto recorder = korrin::tools::RecorderWindow::open(arg < argc ? argv[arg] : "", error);
  if (!recorder) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  signal(SIGINT, request_stop);
  signal(SIGTERM, request_stop);
  std::printf("{\"ready\":%lu}\n", recorder->window());
  std::fflush(stdout);
  if (frame_rate > 0)
    print_frames(*recorder, frame_rate);
  else
    print_events(*recorder);
  return 0;
}
