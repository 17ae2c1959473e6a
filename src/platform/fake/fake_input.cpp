/*
 * Records injected keys and buttons with the clock's time and answers key reads from three
 * sources: injections still down, scripted time spans, and taps that reads use up. Key and button
 * injections share one path, which updates the down set and the record under the same lock. The
 * clock is read before the mutex is taken, and the observer runs after it is released.
 */
#include "platform/fake/fake_input.h"

namespace korrin::platform::fake {
namespace {

std::uint32_t button_vk(std::uint8_t button) {
  switch (static_cast<PointerButton>(button)) {
    case PointerButton::Left:
      return kVkLeftButton;
    case PointerButton::Middle:
      return kVkMiddleButton;
    case PointerButton::Right:
      return kVkRightButton;
  }
  // A code outside the enum maps to 0, which key_states never reports because its loop starts at
  // 1.
  return 0;
}

}  // namespace

const char* input_kind_name(InputRecord::Kind kind) {
  switch (kind) {
    case InputRecord::Kind::KeyDown:
      return "key_down";
    case InputRecord::Kind::KeyUp:
      return "key_up";
    case InputRecord::Kind::ButtonDown:
      return "button_down";
    case InputRecord::Kind::ButtonUp:
      return "button_up";
  }
  return "";
}

void FakeInput::hold_key(std::uint32_t vk, Nanos from, Nanos to) {
  std::lock_guard lock(mutex_);
  script_.push_back({vk, from, to});
}

void FakeInput::tap_key(std::uint32_t vk, int reads) {
  std::lock_guard lock(mutex_);
  if (vk < taps_.size()) taps_[vk] = reads;
}

// Holds a single index, so a second call replaces the first.
void FakeInput::refuse_injection(std::size_t index) {
  std::lock_guard lock(mutex_);
  refused_ = index;
}

void FakeInput::set_foreground(WindowId window) {
  std::lock_guard lock(mutex_);
  foreground_ = window;
}

void FakeInput::on_input(std::function<void(const InputRecord&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::vector<InputRecord> FakeInput::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<WindowId> FakeInput::focus_requests() const {
  std::lock_guard lock(mutex_);
  return focus_requests_;
}

std::vector<FakeInput::StateRead> FakeInput::state_reads() const {
  std::lock_guard lock(mutex_);
  return state_reads_;
}

void FakeInput::log_state_reads() {
  std::lock_guard lock(mutex_);
  log_reads_ = true;
}

// The caller holds the mutex. The injection count stored here includes a refused one, since inject
// counts before it decides.
void FakeInput::note_read_locked(Nanos now) {
  if (log_reads_) state_reads_.push_back({now, injections_});
}

bool FakeInput::anything_pressed() const {
  std::lock_guard lock(mutex_);
  return injected_down_.any();
}

bool FakeInput::inject(InputRecord::Kind kind, std::uint8_t code) {
  const Nanos t = clock_.now();
  // Copied under the lock and called after it, so an observer may call back into this object, for
  // instance records(), without deadlocking on the mutex.
  std::function<void(const InputRecord&)> observer;
  InputRecord record{t, kind, code};
  {
    std::lock_guard lock(mutex_);
    // Counting comes before the refusal, so a refused injection uses up its index: with index 2
    // refused, the third call fails and the fourth, index 3, goes through.
    const std::size_t index = injections_++;
    if (refused_ && *refused_ == index) return false;
    const bool key = kind == InputRecord::Kind::KeyDown || kind == InputRecord::Kind::KeyUp;
    const bool down = kind == InputRecord::Kind::KeyDown || kind == InputRecord::Kind::ButtonDown;
    // Slots count from 1 and the table from 0; note_key has already limited the slot to 1 to 8.
    const std::uint32_t vk = key ? kNoteSlotVirtualKeys[code - 1] : button_vk(code);
    injected_down_.set(vk, down);
    records_.push_back(record);
    observer = observer_;
  }
  if (observer) observer(record);
  return true;
}

bool FakeInput::note_key(std::uint8_t slot, bool down) {
  // A slot out of range returns before inject and so takes no injection index.
  if (slot < 1 || slot > 8) return false;
  return inject(down ? InputRecord::Kind::KeyDown : InputRecord::Kind::KeyUp, slot);
}

bool FakeInput::pointer_button(PointerButton button, bool down) {
  return inject(down ? InputRecord::Kind::ButtonDown : InputRecord::Kind::ButtonUp,
                static_cast<std::uint8_t>(button));
}

// The caller holds the mutex. A span includes its start but not its end: held from 10 ms to 20 ms,
// the key is down at 10 and up at 20. Codes beyond the table skip the first test but can still
// match a span.
bool FakeInput::key_down_locked(std::uint32_t vk, Nanos now) const {
  if (vk < injected_down_.size() && (injected_down_.test(vk) || taps_[vk] > 0)) return true;
  for (const HeldSpan& span : script_)
    if (span.vk == vk && span.from <= now && now < span.to) return true;
  return false;
}

bool FakeInput::key_down(std::uint32_t vk) {
  const Nanos now = clock_.now();
  std::lock_guard lock(mutex_);
  note_read_locked(now);
  // Only this read uses up a tap. With 2 reads set, two calls return true and the third falls
  // through to the injected and scripted state; key_states sees the tap without shortening it.
  if (vk < taps_.size() && taps_[vk] > 0) {
    --taps_[vk];
    return true;
  }
  return key_down_locked(vk, now);
}

KeyStates FakeInput::key_states() {
  const Nanos now = clock_.now();
  std::lock_guard lock(mutex_);
  note_read_locked(now);
  KeyStates states;
  for (std::uint32_t vk = 1; vk < 256; ++vk) states.set(vk, key_down_locked(vk, now));
  return states;
}

WindowId FakeInput::foreground_window() {
  const Nanos now = clock_.now();
  std::lock_guard lock(mutex_);
  note_read_locked(now);
  return foreground_;
}

void FakeInput::focus_window(WindowId window) {
  std::lock_guard lock(mutex_);
  focus_requests_.push_back(window);
  foreground_ = window;
}

std::vector<FakeInput::RepeatChange> FakeInput::repeat_changes() const {
  std::lock_guard lock(mutex_);
  return repeat_changes_;
}

// Changes the setting without logging it, and works even while changes are refused.
void FakeInput::set_repeat_setting(std::uint8_t slot, bool on) {
  std::lock_guard lock(mutex_);
  if (slot >= 1 && slot <= 8) repeats_[slot - 1] = on;
}

void FakeInput::refuse_repeat_changes(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_repeat_changes_ = refuse;
}

std::optional<bool> FakeInput::note_key_repeats(std::uint8_t slot) {
  std::lock_guard lock(mutex_);
  if (slot < 1 || slot > 8) return std::nullopt;
  return repeats_[slot - 1];
}

bool FakeInput::set_note_key_repeat(std::uint8_t slot, bool on) {
  std::lock_guard lock(mutex_);
  if (slot < 1 || slot > 8 || refuse_repeat_changes_) return false;
  repeats_[slot - 1] = on;
  // Logged even when the slot already had this value.
  repeat_changes_.push_back({slot, on});
  return true;
}

}  // namespace korrin::platform::fake
