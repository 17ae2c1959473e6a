// korrin-recorder: a window that prints every key and button event it receives as a JSON line
// with its CLOCK_MONOTONIC receive time, until SIGINT or SIGTERM. It prints {"ready":WINDOW}
// once it has the focus and the pointer.
//   korrin-recorder [DISPLAY]
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "tools/recorder_window.h"

namespace {

std::atomic<bool> g_stop{false};

void request_stop(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto recorder = korrin::tools::RecorderWindow::open(argc > 1 ? argv[1] : "", error);
  if (!recorder) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  signal(SIGINT, request_stop);
  signal(SIGTERM, request_stop);
  std::printf("{\"ready\":%lu}\n", recorder->window());
  std::fflush(stdout);
  while (!g_stop) {
    for (const auto& in : recorder->read(100)) {
      const bool key = in.kind == korrin::tools::ReceivedInput::Kind::KeyDown ||
                       in.kind == korrin::tools::ReceivedInput::Kind::KeyUp;
      if (key)
        std::printf("{\"t_ns\":%lld,\"event\":\"%s\",\"key\":\"%s\",\"repeat\":%s}\n",
                    static_cast<long long>(in.t_ns), received_kind_name(in.kind),
                    recorder->key_name(in.code).c_str(), in.repeat ? "true" : "false");
      else
        std::printf("{\"t_ns\":%lld,\"event\":\"%s\",\"button\":%u}\n",
                    static_cast<long long>(in.t_ns), received_kind_name(in.kind), in.code);
    }
    std::fflush(stdout);
  }
  return 0;
}
