/*
 * Carries out bubble operations against the window host and the shared state. Each public
 * operation takes the lock through lock_with_positions, which also loads stored places, and keeps
 * it until it returns; the private helpers depend on that. A place travels from the live window
 * through remember_locked into the state, and from there to the file through save_positions. It
 * must therefore be read before its window is closed or destroyed. Creating a bubble reads the
 * place back and fits it to the current monitor.
 */
#include "bubble/bubble_windows.h"

#include <cmath>

#include "bubble/bubble_id.h"
#include "bubble/bubble_placement.h"
#include "common/atomic_file.h"
#include "common/file_bytes.h"
#include "shell/monitor_geometry.h"
#include "shell/permissions.h"

namespace korrin::bubble {
namespace {

// Used for a missing width or height, and when a window's outer size cannot be read.
constexpr LogicalSize kDefaultSize{136, 84};
constexpr double kLogicalLimit = 20000;

// These Chromium switches keep timers and rendering going while the bubble is covered or in the
// background, and turn off GPU use.
constexpr const char* kBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,CalculateNativeWinOcclusion,"
    "IntensiveWakeUpThrottling --disable-background-timer-throttling "
    "--disable-renderer-backgrounding --disable-backgrounding-occluded-windows --disable-gpu "
    "--disable-gpu-compositing --disable-gpu-vsync --disable-frame-rate-limit";

// A bubble hidden behind the game must keep updating, so its page never sees itself hidden.
constexpr const char* kVisibilityOverride =
    "try { Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: "
    "function () { return false; } }); Object.defineProperty(Document.prototype, "
    "'visibilityState', { configurable: true, get: function () { return 'visible'; } }); } catch "
    "(e) {}";

// Changes only A to Z, so the result does not depend on the locale and bytes of other characters
// stay as they are.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The result becomes part of the page address, so any unknown skin turns into "default"; "Rainbow"
// still matches.
std::string skin_of(const std::optional<std::string>& skin) {
  return skin && ascii_lower(*skin) == "rainbow" ? "rainbow" : "default";
}

std::string theme_of(const std::optional<std::string>& theme) {
  // An absent theme equals neither word, so the dereference only happens with a value. The match
  // is case-sensitive: "Light" becomes "dark".
  if (theme == "system" || theme == "light") return *theme;
  return "dark";
}

// The theme is one of three fixed words, so nothing from the caller reaches the script's text.
std::string theme_script(const std::string& theme, bool dark) {
  // The stored theme and the `dark` class are set independently; the class follows the flag, not
  // the theme word.
  return "try { localStorage.setItem('theme', '" + theme + "'); } catch (e) {}\n" +
         "document.documentElement.classList.toggle('dark', " + (dark ? "true" : "false") + ");";
}

LogicalSize size_of(const BubbleRequest& request) {
  auto pick = [](const std::optional<double>& given, double fallback) {
    // Absent, zero, negative and NaN values all take the fallback, each side on its own: width 200
    // without a height gives 200 by 84.
    return given && *given > 0 ? *given : fallback;
  };
  return {pick(request.width, kDefaultSize.width), pick(request.height, kDefaultSize.height)};
}

}  // namespace

void BubbleWindows::load_positions_if_empty() {
  // An empty map stands for "not loaded", so the file is tried again on each operation until some
  // place is known.
  if (!state_.positions.empty()) return;
  // A file that cannot be read is no remembered positions.
  std::vector<std::uint8_t> bytes;
  if (read_file_bytes(data_dir_ / kBubblePositionsFile, bytes)) return;
  if (auto positions = shell::read_positions_file(text_of(bytes)))
    state_.positions = std::move(*positions);
}

// Failures are dropped: the places then survive only in memory, and the operation that asked for
// the save is not failed by it.
void BubbleWindows::save_positions() {
  std::error_code ignored;
  std::filesystem::create_directories(data_dir_, ignored);
  const std::string text = shell::write_positions_file(state_.positions);
  (void)write_file_atomically(data_dir_ / kBubblePositionsFile,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void BubbleWindows::remember_locked(const std::string& id) {
  // Only an explicit false stops here; an id with no entry goes on.
  if (auto it = state_.remember.find(id); it != state_.remember.end() && !it->second) return;
  auto window = host_.find(bubble_label(id));
  if (!window) return;
  auto position = window->outer_position();
  if (!position) return;
  auto scale = window->scale_factor();
  // Without a readable scale, physical pixels are taken as logical ones. At a scale of 1.5, a
  // corner at 300,150 becomes 200,100.
  const double s = scale ? shell::usable_scale(*scale) : 1.0;
  const LogicalPoint logical{position->x / s, position->y / s};
  for (double v : {logical.x, logical.y}) {
    // An implausible reading leaves the place remembered earlier untouched.
    if (!std::isfinite(v) || std::abs(v) > kLogicalLimit) return;
  }
  auto outer = window->outer_size();
  const LogicalSize size = outer ? LogicalSize{outer->width / s, outer->height / s} : kDefaultSize;
  // Fitted before it is stored, so a bubble dragged partly off the monitor is remembered at a
  // place fully inside it, if it fits there.
  state_.positions[id] = fit_bubble(logical, size, look_at_main_window(host_));
}

std::unique_lock<std::mutex> BubbleWindows::lock_with_positions() {
  host_.lock_around_window_work(state_.mutex);
  // The host call has already locked the mutex; adopt_lock takes over the unlocking without
  // locking a second time.
  std::unique_lock lock(state_.mutex, std::adopt_lock);
  load_positions_if_empty();
  return lock;
}

Status BubbleWindows::create(const BubbleRequest& request) {
  // The id must be checked first, because it goes unescaped into the window label and the page
  // address.
  if (auto valid = check_bubble_id(request.id); !valid) return valid;
  const std::string& id = request.id;
  const std::string label = bubble_label(id);
  const LogicalSize size = size_of(request);

  const auto lock = lock_with_positions();
  // Set before the existing window is handled, so a reload with remember_position false does not
  // record the old window's place.
  state_.remember[id] = request.remember_position;

  if (auto existing = host_.find(label)) {
    // Without a reload, the open window keeps its size, title, skin and theme. It is moved only
    // when its place is not to be remembered.
    if (!request.reload) {
      state_.open.insert(id);
      if (!request.remember_position) {
        (void)existing->set_position(default_bubble_position(id, size, look_at_main_window(host_)));
      }
      if (auto minimized = existing->is_minimized(); minimized && *minimized) {
        (void)existing->unminimize();
      }
      return ok_status();
    }
    // The place must be read while the old window still exists; the lookup further down then puts
    // the new window there.
    remember_locked(id);
    (void)existing->destroy();
    // Erased now, so that if creating the replacement fails, the id is not left marked as open.
    state_.open.erase(id);
    save_positions();
  }

  const MainWindowView view = look_at_main_window(host_);
  auto stored = state_.positions.find(id);
  // A stored place is fitted again because the monitor or the bubble's size may differ from when
  // it was saved.
  const LogicalPoint position = request.remember_position && stored != state_.positions.end()
                                    ? fit_bubble(stored->second, size, view)
                                    : default_bubble_position(id, size, view);
  platform::WindowSpec window_spec;
  window_spec.label = label;
  // For the id "lyrics" and no skin this is "/bubble.html#lyrics/default".
  window_spec.page = "/bubble.html#" + id + "/" + skin_of(request.skin);
  window_spec.title = request.title.value_or("悬浮窗");
  window_spec.inner_size = size;
  window_spec.position = position;
  window_spec.resizable = false;
  window_spec.maximizable = false;
  window_spec.decorations = false;
  window_spec.shadow = false;
  window_spec.transparent = true;
  window_spec.always_on_top = true;
  window_spec.skip_taskbar = true;
  // A new bubble does not ask for the focus, so keyboard input can stay with the window in use.
  window_spec.focused = false;
  window_spec.browser_arguments = kBrowserArguments;
  window_spec.init_scripts = {kVisibilityOverride,
                              theme_script(theme_of(request.theme), request.dark)};
  // Different runtime switches need a web view profile of their own.
  window_spec.profile = "bubble";
  auto window = host_.create(window_spec);
  if (!window) return Error{"创建悬浮窗失败: " + window.error()};
  state_.open.insert(id);
  return ok_status();
}

Status BubbleWindows::close(const std::string& id) {
  if (auto valid = check_bubble_id(id); !valid) return valid;
  const auto lock = lock_with_positions();
  // The place is read and saved before closing, so it is kept even when the close fails; in that
  // case the id also stays marked as open.
  remember_locked(id);
  save_positions();
  if (auto window = host_.find(bubble_label(id))) {
    if (auto closed = window->close(); !closed) return Error{"关闭悬浮窗失败: " + closed.error()};
  }
  state_.open.erase(id);
  return ok_status();
}

Status BubbleWindows::remember(const std::string& id) {
  if (auto valid = check_bubble_id(id); !valid) return valid;
  const auto lock = lock_with_positions();
  // Records nothing when the window is missing or its id opted out, and the call still succeeds.
  remember_locked(id);
  save_positions();
  return ok_status();
}

void BubbleWindows::close_all() {
  const auto lock = lock_with_positions();
  for (const auto& window : host_.windows()) {
    if (!shell::is_bubble_label(window->label())) continue;
    // Undoes bubble_label: "bubble-lyrics" gives "lyrics", the key used in the state.
    const std::string id = window->label().substr(shell::kBubblePrefix.size());
    remember_locked(id);
    (void)window->destroy();
    state_.open.erase(id);
  }
  // One write after the loop covers all the bubbles, instead of one write per window.
  save_positions();
}

}  // namespace korrin::bubble
