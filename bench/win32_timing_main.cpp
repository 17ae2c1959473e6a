// Timing of real input injection on Windows (run under Wine by scripts/bench-windows-timing).
// A recording window of tools/ holds the foreground; korrin-cli.exe performs a score into it
// after the play hotkey, then, in the same run and into the same window, a bare injector sends
// the same note keys through SendInput on absolute deadlines and nothing else: its row is the
// floor the system allows. Each row gives the median, p99 and max absolute error of the key
// presses and releases against the schedule, aligned on the median offset. First it prints the
// system timer's resolution and how late 1 ms sleeps on a waitable timer and on Sleep wake.
//
//   korrin-bench-timing KORRIN_CLI SCORE [--speed X] [--runs N]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/timing.h"
#include "tools/win32_child_process.h"
#include "tools/win32_recorder_window.h"

namespace {

using Json = nlohmann::json;
using korrin::tools::Win32ReceivedInput;
using Kind = Win32ReceivedInput::Kind;
using namespace std::chrono_literals;

constexpr WORD kSlotVirtualKeys[8] = {'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA};

struct Due {
  double t_s;  // from the first press, in real seconds
  bool down;
  int slot;
};

// The key presses and releases the schedule prescribes at `speed`, in time order.
std::vector<Due> due_inputs(const Json& schedule, double speed) {
  std::vector<Due> due;
  const double first = schedule["events"][0]["start"];
  for (const Json& event : schedule["events"]) {
    const double start = (event["start"].get<double>() - first) / speed;
    const double hold = event["hold"].get<double>() / speed;
    due.push_back({start, true, event["slot"]});
    due.push_back({start + hold, false, event["slot"]});
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.t_s < b.t_s; });
  return due;
}

struct Errors {
  double p50 = 0, p99 = 0, max = 0;
  std::size_t count = 0, expected = 0;
};

// Matches the received key messages to the due inputs in order, aligns them on the median
// offset and gives the absolute errors.
Errors errors_of(const std::vector<Win32ReceivedInput>& received, const std::vector<Due>& due) {
  std::vector<std::int64_t> times;
  for (const auto& input : received)
    if ((input.kind == Kind::KeyDown || input.kind == Kind::KeyUp) && input.vk != VK_F8 &&
        !input.repeat)
      times.push_back(input.t_ns);
  Errors errors;
  errors.expected = due.size();
  errors.count = times.size();
  const std::size_t n = std::min(times.size(), due.size());
  if (n == 0) return errors;
  std::vector<double> offsets;
  for (std::size_t i = 0; i < n; ++i)
    offsets.push_back(static_cast<double>(times[i] - times[0]) / 1e6 - due[i].t_s * 1000);
  std::vector<double> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[n / 2];
  std::vector<double> absolute;
  for (double offset : offsets) absolute.push_back(std::abs(offset - median));
  std::sort(absolute.begin(), absolute.end());
  errors.p50 = absolute[n / 2];
  errors.p99 = absolute[std::min(n - 1, static_cast<std::size_t>(std::ceil(n * 0.99)) - 1)];
  errors.max = absolute.back();
  return errors;
}

void tap_play_hotkey() {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_F8;
  SendInput(1, &input, sizeof input);
  std::this_thread::sleep_for(100ms);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

Errors program_run(const std::string& cli, const std::string& score, double speed,
                   const std::vector<Due>& due) {
  auto recorder = korrin::tools::Win32RecorderWindow::open();
  if (!recorder) return {};
  std::atomic<bool> waiting = false;
  std::thread player([&] {
    while (!waiting) std::this_thread::sleep_for(20ms);
    recorder->take_foreground();
    tap_play_hotkey();
  });
  korrin::tools::ChildProcess play(cli, {"play", score, "--speed", std::to_string(speed)},
                                   [&](const std::string& line) {
                                     if (line.find("\"waiting\"") != std::string::npos)
                                       waiting = true;
                                   });
  play.wait(INFINITE);
  waiting = true;
  player.join();
  std::this_thread::sleep_for(200ms);
  return errors_of(recorder->inputs(), due);
}

Errors bare_run(const std::vector<Due>& due) {
  auto recorder = korrin::tools::Win32RecorderWindow::open();
  if (!recorder) return {};
  korrin::platform::prepare_process_timing();
  korrin::platform::Clock& clock = korrin::platform::monotonic_clock();
  std::thread injector([&] {
    clock.prepare_thread();
    const auto origin = clock.now() + 200ms;
    for (const Due& d : due) {
      clock.sleep_until_exactly(origin +
                                std::chrono::nanoseconds(static_cast<std::int64_t>(d.t_s * 1e9)));
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = kSlotVirtualKeys[d.slot - 1];
      input.ki.wScan = static_cast<WORD>(0x2B + d.slot);
      input.ki.dwFlags = KEYEVENTF_SCANCODE | (d.down ? 0 : KEYEVENTF_KEYUP);
      SendInput(1, &input, sizeof input);
    }
  });
  injector.join();
  std::this_thread::sleep_for(200ms);
  return errors_of(recorder->inputs(), due);
}

void print_sleep_lateness() {
  using NtQueryTimerResolution = LONG(WINAPI*)(PULONG, PULONG, PULONG);
  // Through the generic function type, which the compiler accepts as a cast between any two.
  auto query = reinterpret_cast<NtQueryTimerResolution>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryTimerResolution")));
  ULONG coarsest = 0, finest = 0, current = 0;
  if (query != nullptr && query(&coarsest, &finest, &current) == 0)
    std::printf("timer resolution: current %.3f ms (finest %.3f, coarsest %.3f)\n", current / 1e4,
                finest / 1e4, coarsest / 1e4);
  korrin::platform::Clock& clock = korrin::platform::monotonic_clock();
  for (const char* kind : {"waitable timer", "Sleep(1)"}) {
    std::vector<double> late;
    for (int i = 0; i < 200; ++i) {
      const auto start = clock.now();
      if (kind[0] == 'w')
        clock.sleep_until(start + 1ms);
      else
        Sleep(1);
      late.push_back(static_cast<double>((clock.now() - start - 1ms).count()) / 1e6);
    }
    std::sort(late.begin(), late.end());
    std::printf("1 ms sleep on a %s: late by median %.3f ms, p99 %.3f ms, max %.3f ms\n", kind,
                late[100], late[197], late.back());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s KORRIN_CLI SCORE [--speed X] [--runs N]\n", argv[0]);
    return 2;
  }
  double speed = 1.0;
  int runs = 3;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--speed") speed = std::stod(argv[i + 1]);
    if (std::string(argv[i]) == "--runs") runs = std::stoi(argv[i + 1]);
  }
  const std::string cli = argv[1];
  const std::string score = argv[2];
  korrin::platform::prepare_process_timing();
  print_sleep_lateness();

  std::string text;
  korrin::tools::ChildProcess(cli, {"schedule", score}, [&](const std::string& line) {
    text += line;
  }).wait(INFINITE);
  const Json schedule = Json::parse(text, nullptr, false);
  if (!schedule.is_object() || schedule["events"].empty()) {
    std::fprintf(stderr, "no schedule for the score\n");
    return 1;
  }
  const std::vector<Due> due = due_inputs(schedule, speed);
  std::printf("%zu key inputs at speed %.2f, median of %d runs (ms):\n", due.size(), speed, runs);
  std::printf("%-12s %8s %8s %8s %10s\n", "", "p50", "p99", "max", "received");
  for (const char* who : {"korrin-cli", "bare"}) {
    std::vector<Errors> all;
    for (int r = 0; r < runs; ++r)
      all.push_back(who[0] == 'k' ? program_run(cli, score, speed, due) : bare_run(due));
    const auto median_of = [&](double Errors::*field) {
      std::vector<double> values;
      for (const Errors& e : all) values.push_back(e.*field);
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
    };
    std::printf("%-12s %8.2f %8.2f %8.2f %5zu/%zu\n", who, median_of(&Errors::p50),
                median_of(&Errors::p99), median_of(&Errors::max), all.back().count,
                all.back().expected);
  }
  return 0;
}
