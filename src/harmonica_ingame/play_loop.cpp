#include "harmonica_ingame/play_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>

#include "harmonica_ingame/key_latch.h"
#include "harmonica_ingame/key_map.h"
#include "harmonica_ingame/speed.h"

namespace korrin::ingame {
namespace {

using harmonica::MouseButton;
using harmonica::PerformanceEvent;
using platform::Nanos;
using namespace std::chrono_literals;

constexpr Nanos kLoadedPhase = 450ms;
constexpr Nanos kLoadedPoll = 20ms;
constexpr Nanos kPlayKeyUpPoll = 30ms;
constexpr Nanos kPlayKeyDownPoll = 20ms;
constexpr Nanos kStartAfterRelease = 150ms;
constexpr Nanos kStatusInterval = 250ms;
constexpr Nanos kAfterKeyRelease = 4ms;
constexpr Nanos kAfterButtonRelease = 8ms;
constexpr Nanos kAfterButtonPress = 22ms;
constexpr Nanos kOnTime = 250us;
constexpr Nanos kFineSleep = 1ms;
constexpr Nanos kFineKeyCheckInterval = 8ms;
// A round trip to the display server takes up to 4 ms on an idle machine and up to 8 ms when
// the other cores are busy, so none starts closer than this to an input.
constexpr Nanos kQuietBeforeInput = 8ms;
// Real seconds: below this much time left the wait sleeps in short steps only.
constexpr double kFinePhase = 0.012;
constexpr double kWakeEarly = 0.004;
constexpr double kLongestSleep = 0.008;

Nanos real_seconds(double s) { return Nanos(static_cast<Nanos::rep>(std::ceil(s * 1e9))); }
double seconds_of(Nanos n) { return static_cast<double>(n.count()) / 1e9; }

platform::PointerButton pointer_button_of(MouseButton b) {
  return static_cast<platform::PointerButton>(b);
}

std::uint32_t vk_of_button(MouseButton b) {
  switch (b) {
    case MouseButton::Left:
      return platform::kVkLeftButton;
    case MouseButton::Middle:
      return platform::kVkMiddleButton;
    case MouseButton::Right:
      return platform::kVkRightButton;
  }
  return 0;
}

enum class Wait { Reached, Stopped };
enum class KeyCheck { Continue, Paused, Stopped };

class PlayLoop {
 public:
  explicit PlayLoop(PerformanceJob& job)
      : job_(job),
        control_(*job.control),
        input_(job.input),
        clock_(job.clock),
        slower_(control_.slower_vk, input_),
        faster_(control_.faster_vk, input_),
        play_(control_.play_vk, false) {
    // Room for every button, so that nothing is allocated between inputs.
    held_buttons_.reserve(3);
  }

  PerformanceEnd run() {
    if (job_.note_repeat) job_.note_repeat->turn_off(note_slots());
    send(PerformancePhase::Loaded, kLoadedMessage);
    if (!loaded_phase()) return finish(PerformancePhase::Stopped);
    if (job_.wait_for_play_hotkey) {
      send(PerformancePhase::Waiting, waiting_message(control_.labels().play));
      if (!play_wait()) return finish(PerformancePhase::Stopped);
    }

    game_window_ = input_.foreground_window();
    send(PerformancePhase::Playing, "", ScorePosition{0, job_.total});
    focus_game();

    position_ = 0;
    last_step_ = clock_.now();
    fill_snapshot();
    send_progress(last_step_);
    play_ = KeyLatch(control_.play_vk, input_);

    const std::vector<PerformanceEvent>& events = job_.schedule;
    for (std::size_t i = 0; i < events.size(); ++i) {
      const PerformanceEvent& e = events[i];
      if (e.slot < 1 || e.slot > 8) continue;
      const double start = std::max(e.start, 0.0);
      const double hold = harmonica::hold_time(events, i);
      if (wait_until(start) == Wait::Stopped) return finish(PerformancePhase::Stopped);
      if (!play_event(e)) return finish(PerformancePhase::Error);
      if (wait_until(start + hold) == Wait::Stopped) return finish(PerformancePhase::Stopped);
      if (!release_note(e.slot)) return finish(PerformancePhase::Error);
    }
    send(PerformancePhase::Playing, "", ScorePosition{job_.total, job_.total});
    return finish(PerformancePhase::Done);
  }

 private:
  // Focus, the note key of the previous event, the buttons this one does not use, the buttons
  // it needs, then its note key. Each pause ends at a deadline counted from when its step was
  // due, or from the injection when that came later: the game always gets the whole pause, and
  // an event that is due before the previous one is done costs no more than its pauses.
  bool play_event(const PerformanceEvent& e) {
    bring_game_forward();
    if (note_down_) {
      const Nanos sent = clock_.now();
      if (!release_note(note_slot_)) return false;
      pause_after(sent, kAfterKeyRelease);
    }
    // In the order held; a release takes the button out of the list, so the index stays.
    for (std::size_t i = 0; i < held_buttons_.size();) {
      const MouseButton b = held_buttons_[i];
      if (std::find(e.buttons.begin(), e.buttons.end(), b) != e.buttons.end()) {
        ++i;
        continue;
      }
      const Nanos sent = clock_.now();
      if (!release_button(b)) return false;
      pause_after(sent, kAfterButtonRelease);
    }
    std::optional<Nanos> last_press;
    for (MouseButton b : e.buttons) {
      if (holds(b)) continue;
      last_press = clock_.now();
      if (!press_button(b)) return false;
    }
    if (last_press) pause_after(*last_press, kAfterButtonPress);
    return press_note(e.slot);
  }

  // An input sent this close after its due time counts as on time. Each step wakes and sends a
  // little late (tens of microseconds, more on a busy machine); counting the pause from the
  // injection every time would add those up along a passage of back-to-back events.
  // The pause is the loop's time to spare in a passage of back-to-back events, so a progress
  // status that is due goes out at its start.
  void pause_after(Nanos sent, Nanos pause) {
    due_ = (sent - due_ > kOnTime ? sent : due_) + pause;
    step_clock();
    progress_if_due();
    clock_.sleep_until_exactly(due_);
  }

  // ---- phases before playback ----

  bool loaded_phase() {
    const Nanos deadline = clock_.now() + kLoadedPhase;
    while (true) {
      if (control_.stop_requested) return false;
      apply_speed_keys();
      const Nanos now = clock_.now();
      if (now >= deadline) return true;
      clock_.sleep_until(std::min(now + kLoadedPoll, deadline));
    }
  }

  // Level-triggered: goes on 150 ms after the play hotkey has been down and is up again.
  bool play_wait() {
    while (!input_.key_down(control_.play_vk)) {
      if (stop_seen()) return false;
      apply_speed_keys();
      clock_.sleep_for(kPlayKeyUpPoll);
    }
    while (input_.key_down(control_.play_vk)) {
      if (stop_seen()) return false;
      apply_speed_keys();
      clock_.sleep_for(kPlayKeyDownPoll);
    }
    clock_.sleep_for(kStartAfterRelease);
    return true;
  }

  // ---- the clock ----

  void step_clock() {
    const Nanos now = clock_.now();
    rate_ = speed_factor(control_);
    position_ += seconds_of(now - last_step_) * rate_;
    last_step_ = now;
  }

  // Every press and release waits for an absolute score time, so a late wake-up delays only
  // the input at hand and lateness never adds up. An input that is due goes out before anything
  // else is asked of the display server and before any progress status.
  Wait wait_until(double target) {
    while (true) {
      if (control_.stop_requested) return Wait::Stopped;
      step_clock();
      if (position_ >= target) return reached(target);
      const double left = (target - position_) / rate_;
      if (left <= kFinePhase) return fine_wait(target);
      progress_if_due();
      if (stop_seen()) return Wait::Stopped;
      const KeyCheck check = key_checks();
      if (check == KeyCheck::Stopped) return Wait::Stopped;
      if (check == KeyCheck::Paused) continue;
      clock_.sleep_until(last_step_ + real_seconds(std::min(left - kWakeEarly, kLongestSleep)));
    }
  }

  // The last stretch in steps of 1 ms, or less when the target comes sooner; the hotkeys are
  // read every 8 ms, the stop hotkey at every step and the foreground window once. Each read is
  // a round trip to the display server, which now and then takes milliseconds, so none starts,
  // and no status goes out, in the last moments before the input is due.
  Wait fine_wait(double target) {
    Nanos last_key_check = clock_.now();
    bool front_checked = false;
    while (true) {
      if (control_.stop_requested) return Wait::Stopped;
      step_clock();
      if (position_ >= target) return reached(target);
      const Nanos left = real_seconds((target - position_) / rate_);
      if (left >= kQuietBeforeInput) {
        progress_if_due();
        if (stop_seen()) return Wait::Stopped;
        if (!front_checked) {
          front_checked = true;
          check_game_in_front();
        }
        if (last_step_ - last_key_check >= kFineKeyCheckInterval) {
          last_key_check = last_step_;
          const KeyCheck check = key_checks();
          if (check == KeyCheck::Stopped) return Wait::Stopped;
          if (check == KeyCheck::Paused) continue;
        }
      }
      // The last sleep before the input ends on time; the earlier ones need not.
      if (left <= kFineSleep)
        clock_.sleep_until_exactly(last_step_ + left);
      else
        clock_.sleep_until(last_step_ + kFineSleep);
    }
  }

  // Remembers when the input at hand was due: when the clock passed the target, or when the
  // previous input was due if that came later (an input cannot be due before the one before it,
  // and taking the time it was sent instead would carry that send's lateness forward).
  Wait reached(double target) {
    const Nanos passed =
        last_step_ - Nanos(static_cast<Nanos::rep>((position_ - target) / rate_ * 1e9));
    due_ = std::max(due_, passed);
    return Wait::Reached;
  }

  void progress_if_due() {
    if (last_step_ - last_status_ < kStatusInterval) return;
    send_progress(last_step_);
  }

  void send_progress(Nanos now) {
    last_status_ = now;
    send(PerformancePhase::Playing, "", ScorePosition{position_, job_.total});
  }

  // ---- hotkeys ----

  bool stop_seen() {
    if (control_.stop_requested) return true;
    if (!input_.key_down(control_.stop_vk)) return false;
    control_.stop_requested = true;
    return true;
  }

  void apply_speed_keys() {
    if (slower_.pressed(input_)) step_speed(control_, -kSpeedHotkeyStep, job_.events);
    if (faster_.pressed(input_)) step_speed(control_, kSpeedHotkeyStep, job_.events);
  }

  // The any-key pause, the speed hotkeys and the play hotkey.
  KeyCheck key_checks() {
    if (control_.any_key_pause && new_key_down()) {
      if (pause() == Wait::Stopped) return KeyCheck::Stopped;
      fill_snapshot();
      play_.reset(input_);
      return KeyCheck::Paused;
    }
    apply_speed_keys();
    if (!play_.pressed(input_)) return KeyCheck::Continue;
    return pause() == Wait::Stopped ? KeyCheck::Stopped : KeyCheck::Paused;
  }

  // Releases everything, waits for the play hotkey and continues from the same position.
  Wait pause() {
    release_everything();
    const ScorePosition at{position_, job_.total};
    send(PerformancePhase::Paused, "", at);
    while (input_.key_down(control_.play_vk)) {
      if (stop_seen()) return Wait::Stopped;
      apply_speed_keys();
      clock_.sleep_for(kPlayKeyDownPoll);
    }
    play_.mark_up();
    if (!play_wait()) return Wait::Stopped;
    last_step_ = clock_.now();
    play_.mark_up();
    send(PerformancePhase::Playing, "", at);
    focus_game();
    return Wait::Reached;
  }

  void fill_snapshot() {
    snapshot_ = input_.key_states();
    snapshot_.reset(0);
  }

  // Scans every key so that released keys leave the snapshot; a key counts when it went down
  // after the snapshot and is neither a hotkey nor an input this loop holds itself.
  bool new_key_down() {
    const platform::KeyStates states = input_.key_states();
    const std::uint32_t hotkeys[4] = {control_.play_vk, control_.stop_vk, control_.slower_vk,
                                      control_.faster_vk};
    bool found = false;
    for (std::uint32_t vk = 1; vk < 256; ++vk) {
      if (!states.test(vk)) {
        snapshot_.reset(vk);
        continue;
      }
      if (snapshot_.test(vk) ||
          std::find(std::begin(hotkeys), std::end(hotkeys), vk) != std::end(hotkeys))
        continue;
      if (held_by_loop(vk)) continue;
      found = true;
    }
    return found;
  }

  bool held_by_loop(std::uint32_t vk) const {
    if (note_down_ && vk == platform::kNoteSlotVirtualKeys[note_slot_ - 1]) return true;
    return std::any_of(held_buttons_.begin(), held_buttons_.end(),
                       [vk](MouseButton b) { return vk_of_button(b) == vk; });
  }

  // ---- input ----

  void focus_game() {
    check_game_in_front();
    bring_game_forward();
  }

  void bring_game_forward() {
    if (game_in_front_) return;
    input_.focus_window(game_window_);
    game_in_front_ = true;
  }

  // Looked at while the loop waits; an event brings the game forward when it was not.
  void check_game_in_front() {
    game_in_front_ = game_window_ == 0 || game_window_ == input_.foreground_window();
  }

  bool holds(MouseButton b) const {
    return std::find(held_buttons_.begin(), held_buttons_.end(), b) != held_buttons_.end();
  }

  bool press_note(harmonica::NoteSlot slot) {
    if (!input_.note_key(slot, true)) return fail(kKeyInjectionFailed);
    note_down_ = true;
    note_slot_ = slot;
    return true;
  }

  bool release_note(harmonica::NoteSlot slot) {
    if (!input_.note_key(slot, false)) return fail(kKeyInjectionFailed);
    note_down_ = false;
    return true;
  }

  bool press_button(MouseButton b) {
    if (!input_.pointer_button(pointer_button_of(b), true)) return fail(kButtonInjectionFailed);
    if (!holds(b)) held_buttons_.push_back(b);
    return true;
  }

  bool release_button(MouseButton b) {
    if (!input_.pointer_button(pointer_button_of(b), false)) return fail(kButtonInjectionFailed);
    held_buttons_.erase(std::remove(held_buttons_.begin(), held_buttons_.end(), b),
                        held_buttons_.end());
    return true;
  }

  bool fail(const char* text) {
    failure_ = text;
    return false;
  }

  // The note key, then the buttons in the order held, without pauses; a refused release is
  // forgotten all the same, since there is nothing more the loop could do about it.
  void release_everything() {
    if (note_down_) input_.note_key(note_slot_, false);
    note_down_ = false;
    for (MouseButton b : held_buttons_) input_.pointer_button(pointer_button_of(b), false);
    held_buttons_.clear();
  }

  std::set<std::uint8_t> note_slots() const {
    std::set<std::uint8_t> slots;
    for (const PerformanceEvent& e : job_.schedule)
      if (e.slot >= 1 && e.slot <= 8) slots.insert(e.slot);
    return slots;
  }

  PerformanceEnd finish(PerformancePhase phase) {
    release_everything();
    if (job_.note_repeat) job_.note_repeat->restore();
    PerformanceEnd end{phase, failure_};
    if (phase == PerformancePhase::Done) end.message = kDoneMessage;
    if (phase == PerformancePhase::Stopped) end.message = kStoppedMessage;
    send(end.phase, end.message);
    return end;
  }

  void send(PerformancePhase phase, std::string message,
            std::optional<ScorePosition> at = std::nullopt) {
    send_status(job_.events, control_, phase, std::move(message), at);
  }

  PerformanceJob& job_;
  PlayControl& control_;
  platform::Input& input_;
  platform::Clock& clock_;
  KeyLatch slower_, faster_, play_;

  platform::WindowId game_window_ = 0;
  bool game_in_front_ = true;
  double position_ = 0;  // seconds of score time
  double rate_ = 1;      // the speed factor of the last clock step
  Nanos last_step_{0};
  Nanos last_status_{0};
  Nanos due_{0};  // when the step at hand was due, on the real clock
  platform::KeyStates snapshot_;

  bool note_down_ = false;
  harmonica::NoteSlot note_slot_ = 0;
  std::vector<MouseButton> held_buttons_;
  std::string failure_;
};

}  // namespace

PerformanceEnd run_performance(PerformanceJob job) {
  job.clock.prepare_thread();
  const platform::PromptWakeups prompt_wakeups(job.clock);
  PerformanceEnd end = PlayLoop(job).run();
  job.control->running = false;
  return end;
}

}  // namespace korrin::ingame
