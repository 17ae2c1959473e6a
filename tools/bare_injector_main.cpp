// korrin-bare-injector: the floor of the timing benchmark. It sends a list of key and button
// inputs through XTest at absolute deadlines, on a thread prepared as the play loop's is, and
// does nothing else: no key state, no window, no pauses of its own. What the recorder sees of it
// is what the machine and the display add to a perfectly punctual sender.
//   korrin-bare-injector DISPLAY < INPUTS
// INPUTS holds one input a line: seconds after the start, then key_press, key_release,
// button_press or button_release, then a key name (z, comma) or a button number (1 to 3).
// The first input goes out 100 ms after the list has been read.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/timing.h"

namespace {

struct Input {
  double at;  // seconds after the start
  bool key;
  bool down;
  unsigned int code;  // keycode or button
};

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(argc > 1 ? argv[1] : nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  std::vector<Input> inputs;
  double at = 0;
  std::string kind, name;
  while (std::cin >> at >> kind >> name) {
    const bool key = kind.starts_with("key");
    const unsigned int code =
        key ? XKeysymToKeycode(display, XStringToKeysym(name.c_str())) : std::stoul(name);
    if (code == 0) {
      std::fprintf(stderr, "unknown key %s\n", name.c_str());
      return 1;
    }
    inputs.push_back({at, key, kind.ends_with("press"), code});
  }

  korrin::platform::Clock& clock = korrin::platform::monotonic_clock();
  korrin::platform::prepare_process_timing();
  clock.prepare_thread();
  const korrin::platform::PromptWakeups prompt_wakeups(clock);
  const auto start = clock.now() + std::chrono::milliseconds(100);
  for (const Input& in : inputs) {
    clock.sleep_until(start + std::chrono::nanoseconds(std::llround(in.at * 1e9)));
    if (in.key)
      XTestFakeKeyEvent(display, in.code, in.down, CurrentTime);
    else
      XTestFakeButtonEvent(display, in.code, in.down, CurrentTime);
    XFlush(display);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
