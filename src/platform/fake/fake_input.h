#pragma once
// An input backend that records what is injected, with the clock's time, instead of sending it
// anywhere; the player's keys are a script over that clock's time. Tests run the play loop on it
// with the virtual clock; korrin-cli's dry run uses it with the real clock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"

namespace korrin::platform::fake {

struct InputRecord {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp };
  Nanos t;
  Kind kind;
  std::uint8_t code;  // the slot of a key, the PointerButton code of a button

  bool operator==(const InputRecord&) const = default;
};

// "key_down", "key_up", "button_down", "button_up".
const char* input_kind_name(InputRecord::Kind kind);

class FakeInput : public Input {
 public:
  explicit FakeInput(Clock& clock) : clock_(clock) {}

  // The player holds the key with this virtual-key code down from `from` until `to`.
  void hold_key(std::uint32_t vk, Nanos from, Nanos to);
  // The player presses the key and lets go after the next `reads` reads of that key's state,
  // however far the clock has run: for tests whose clock runs in another thread.
  void tap_key(std::uint32_t vk, int reads = 2);
  // The injection with this index (0 for the first injection, counted over keys and buttons)
  // is refused and changes nothing; the others are accepted.
  void refuse_injection(std::size_t index);
  // The player switches to another window.
  void set_foreground(WindowId window);
  // Called with every accepted injection, on the injecting thread.
  void on_input(std::function<void(const InputRecord&)> observer);

  std::vector<InputRecord> records() const;
  std::vector<WindowId> focus_requests() const;
  // When the key state or the foreground window was read, and how many injections had been made
  // by then: on a real display each read is a round trip to the server. Logged only after
  // log_state_reads(), for tests: a dry run reads the keys a thousand times a second.
  struct StateRead {
    Nanos t;
    std::size_t injections_before;
  };
  void log_state_reads();
  std::vector<StateRead> state_reads() const;
  // Whether any note key or button that was injected down is still down.
  bool anything_pressed() const;

  // The system's repeat setting of each note key (all on to begin with), and every change made
  // to it, in order.
  struct RepeatChange {
    std::uint8_t slot;
    bool on;
    bool operator==(const RepeatChange&) const = default;
  };
  std::vector<RepeatChange> repeat_changes() const;
  void set_repeat_setting(std::uint8_t slot, bool on);
  // While set, every change of the repeat setting is refused, as by a display that went away.
  void refuse_repeat_changes(bool refuse);

  bool note_key(std::uint8_t slot, bool down) override;
  bool pointer_button(PointerButton button, bool down) override;
  bool key_down(std::uint32_t vk) override;
  KeyStates key_states() override;
  std::optional<bool> note_key_repeats(std::uint8_t slot) override;
  bool set_note_key_repeat(std::uint8_t slot, bool on) override;
  WindowId foreground_window() override;
  void focus_window(WindowId window) override;

 private:
  struct HeldSpan {
    std::uint32_t vk;
    Nanos from, to;
  };

  bool inject(InputRecord::Kind kind, std::uint8_t code);
  bool key_down_locked(std::uint32_t vk, Nanos now) const;
  void note_read_locked(Nanos now);

  Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<HeldSpan> script_;
  std::array<int, 256> taps_{};
  std::optional<std::size_t> refused_;
  std::size_t injections_ = 0;
  WindowId foreground_ = 1;
  std::function<void(const InputRecord&)> observer_;
  std::vector<InputRecord> records_;
  std::vector<WindowId> focus_requests_;
  bool log_reads_ = false;
  std::vector<StateRead> state_reads_;
  KeyStates injected_down_;  // by virtual-key code, as the system's key state would show them
  std::array<bool, 8> repeats_{true, true, true, true, true, true, true, true};
  std::vector<RepeatChange> repeat_changes_;
  bool refuse_repeat_changes_ = false;
};

}  // namespace korrin::platform::fake
