/*
 * Works out the chance that a game reading its inputs once per frame hears each stroke.
 * loop_timeline turns performance events into timed strokes and button states, and hear weighs
 * such a timeline at a frame rate. For one stroke, hear treats the unknown phase of the frames as
 * an interval of offsets and measures the parts of it that lose the note, charging a short press
 * first, then a repeated key, then the register. Button states must be in order of time, because
 * they are searched by bisection.
 */
#include "harmonica/frame_model.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace korrin::harmonica {
namespace {

// A stretch of u, the offset of the first frame at or after a press from that press.
struct Span {
  double from, to;
  // A span cut by within can end before it begins; that counts as empty, length 0.
  double length() const { return std::max(to - from, 0.0); }
  Span within(const Span& other) const {
    return {std::max(from, other.from), std::min(to, other.to)};
  }
};

// The buttons held at time x.
ButtonSet buttons_at(const std::vector<ButtonState>& states, double x) {
  // Of several states at one time the last wins, and before the first state no button is held.
  auto it = std::upper_bound(states.begin(), states.end(), x,
                             [](double t, const ButtonState& s) { return t < s.t; });
  return it == states.begin() ? ButtonSet{0} : std::prev(it)->buttons;
}

}  // namespace

const char* loss_reason_name(LossReason reason) {
  switch (reason) {
    case LossReason::Short:
      return "short";
    case LossReason::Repeat:
      return "repeat";
    case LossReason::Register:
      return "register";
  }
  return "";
}

ButtonSet button_set(const std::vector<MouseButton>& buttons) {
  ButtonSet set = 0;
  for (MouseButton b : buttons) set = static_cast<ButtonSet>(set | 1u << static_cast<int>(b));
  return set;
}

std::vector<Hearing> hear(const InputTimeline& inputs, double frame_rate) {
  const double frame = 1.0 / frame_rate;
  const auto& strokes = inputs.strokes;
  const auto& states = inputs.buttons;

  std::vector<std::size_t> order(strokes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return strokes[a].press < strokes[b].press;
  });

  std::vector<Hearing> out(strokes.size());
  std::array<std::vector<std::size_t>, 9> earlier;  // per slot, the strokes walked so far
  for (std::size_t i : order) {
    const KeyStroke& s = strokes[i];
    Hearing& h = out[i];
    // The first frame that reads the key comes u after the press, u uniform over one frame; the
    // frame before it reads the state u - frame after the press.
    const Span alive{0, std::min(frame, s.release - s.press)};
    // At 50 frames per second a frame is 20 ms, so a 15 ms hold leaves 5 ms of offsets, a chance
    // of 0.25, where no frame reads the key.
    h.lost[0] = frame - alive.length();

    std::vector<Span> key_down;  // where the frame before still sees this key down
    auto& same_key = earlier[s.slot < earlier.size() ? s.slot : 0];
    for (auto it = same_key.rbegin(); it != same_key.rend(); ++it) {
      const KeyStroke& before = strokes[*it];
      // The walk goes back from the newest stroke and stops at the first one already up by the
      // earliest possible previous frame. This counts on strokes of one key being released in
      // press order.
      if (before.release <= s.press - frame) break;
      const Span down =
          Span{before.press - s.press + frame, before.release - s.press + frame}.within(alive);
      if (down.length() > 0) key_down.push_back(down);
    }
    same_key.push_back(i);
    for (const Span& d : key_down) h.lost[1] += d.length();

    // Where the frame before holds other buttons, outside the stretches already lost.
    auto state = std::upper_bound(states.begin(), states.end(), s.press - frame,
                                  [](double t, const ButtonState& b) { return t < b.t; });
    double from = alive.from;
    ButtonSet held = buttons_at(states, s.press - frame);
    while (from < alive.to) {
      // With 20 ms frames, buttons set 5 ms before the press are wrong for offsets 0 to 15 ms, a
      // chance of 0.75.
      const double next = state == states.end() ? std::numeric_limits<double>::infinity()
                                                : state->t - s.press + frame;
      const Span segment = Span{from, next}.within(alive);
      if (held != s.buttons && segment.length() > 0) {
        double lost = segment.length();
        for (const Span& d : key_down) lost -= d.within(segment).length();
        h.lost[2] += lost;
      }
      if (state == states.end()) break;
      from = std::max(from, next);
      held = state->buttons;
      ++state;
    }
    for (double& l : h.lost) l = std::clamp(l / frame, 0.0, 1.0);
    h.heard = std::clamp(1.0 - h.lost[0] - h.lost[1] - h.lost[2], 0.0, 1.0);
  }
  return out;
}

InputTimeline loop_timeline(const std::vector<PerformanceEvent>& events, double speed) {
  InputTimeline out;
  double loop_free = -std::numeric_limits<double>::infinity();
  std::vector<MouseButton> held;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const PerformanceEvent& e = events[i];
    if (e.slot < 1 || e.slot > 8) continue;
    const double start = std::max(e.start, 0.0);
    double t = std::max(start / speed, loop_free);
    for (std::size_t k = 0; k < held.size();) {
      if (std::find(e.buttons.begin(), e.buttons.end(), held[k]) != e.buttons.end()) {
        ++k;
        continue;
      }
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
      // Each release costs its own pause, while the presses below share one. Pauses are real
      // seconds, not scaled by speed.
      out.buttons.push_back({t, button_set(held)});
      t += kPauseAfterButtonRelease;
    }
    bool pressed = false;
    for (MouseButton b : e.buttons) {
      if (std::find(held.begin(), held.end(), b) != held.end()) continue;
      held.push_back(b);
      out.buttons.push_back({t, button_set(held)});
      pressed = true;
    }
    if (pressed) t += kPauseAfterButtonPress;
    // The hold counts from the event's start, not from the delayed press, so pauses shorten the
    // note; max keeps the release from preceding the press.
    const double release = std::max((start + hold_time(events, i)) / speed, t);
    out.strokes.push_back({t, release, e.slot, button_set(e.buttons)});
    loop_free = release;
  }
  return out;
}

}  // namespace korrin::harmonica
