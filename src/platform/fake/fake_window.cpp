/*
 * Simulates windows and monitors in memory. The host keeps the windows by label along with the
 * monitor list, while each window guards its own geometry and counters with its own mutex and
 * turns to the host to find its monitor or to remove itself. A window lets go of its mutex before
 * calling the host, so the two locks are not nested from that side. Removal drops only the host's
 * pointer, so a caller that still holds one keeps a usable object.
 */
#include "platform/fake/fake_window.h"

#include <cmath>

namespace korrin::platform::fake {

FakeWindow::FakeWindow(WindowSpec window_spec, PhysicalPoint position, PhysicalSize size,
                       double scale, FakeWindowHost& host)
    : spec_(std::move(window_spec)), position_(position), size_(size), scale_(scale), host_(host) {}

Result<PhysicalPoint> FakeWindow::outer_position() const {
  std::lock_guard lock(mutex_);
  if (read_failure_) return Error{*read_failure_};
  return position_;
}

Result<PhysicalSize> FakeWindow::outer_size() const {
  std::lock_guard lock(mutex_);
  if (read_failure_) return Error{*read_failure_};
  return size_;
}

Result<double> FakeWindow::scale_factor() const {
  std::lock_guard lock(mutex_);
  if (read_failure_) return Error{*read_failure_};
  return scale_;
}

// Unlike the geometry reads, this one ignores the configured read failure.
Result<bool> FakeWindow::is_minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}

Result<std::optional<Monitor>> FakeWindow::current_monitor() const {
  // The position is copied in its own scope so that the window's mutex is free before the host's
  // is taken.
  PhysicalPoint position;
  {
    std::lock_guard lock(mutex_);
    if (read_failure_) return Error{*read_failure_};
    position = position_;
  }
  auto all = host_.monitors();
  if (!all) return Error{all.error()};
  // The window's top-left corner alone decides, and the first match wins. Right and bottom edges
  // are excluded: a monitor at x 0 with width 1920 covers 0 to 1919, so 1920 belongs to a
  // neighbour starting there. A corner outside every monitor gives an empty optional, not an
  // error.
  for (const Monitor& m : *all) {
    if (position.x >= m.position.x && position.x < m.position.x + m.size.width &&
        position.y >= m.position.y && position.y < m.position.y + m.size.height) {
      return std::optional<Monitor>(m);
    }
  }
  return std::optional<Monitor>();
}

Status FakeWindow::set_position(LogicalPoint position) {
  std::lock_guard lock(mutex_);
  // Logical units are multiplied by the scale and rounded, halves away from zero: x 101 at scale
  // 1.5 is 151.5 and becomes 152.
  position_ = {static_cast<int>(std::lround(position.x * scale_)),
               static_cast<int>(std::lround(position.y * scale_))};
  return ok_status();
}

Status FakeWindow::set_physical_position(PhysicalPoint position) {
  std::lock_guard lock(mutex_);
  position_ = position;
  return ok_status();
}

Status FakeWindow::unminimize() {
  // set_minimized takes the mutex, so locking here as well would deadlock.
  set_minimized(false);
  return ok_status();
}

Status FakeWindow::show() { return ok_status(); }

Status FakeWindow::focus() {
  std::lock_guard lock(mutex_);
  ++focus_count_;
  return ok_status();
}

Status FakeWindow::close() {
  {
    // The lock ends before remove, which may drop the last reference to this window and its mutex.
    // A configured failure leaves the window registered.
    std::lock_guard lock(mutex_);
    if (close_failure_) return Error{*close_failure_};
  }
  host_.remove(spec_.label);
  return ok_status();
}

// Ignores the configured close failure, so it removes the window even when close() refuses.
Status FakeWindow::destroy() {
  host_.remove(spec_.label);
  return ok_status();
}

Status FakeWindow::evaluate_script(const std::string& script) {
  std::lock_guard lock(mutex_);
  scripts_.push_back(script);
  return ok_status();
}

void FakeWindow::place_at(PhysicalPoint position) {
  std::lock_guard lock(mutex_);
  position_ = position;
}

void FakeWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}

void FakeWindow::set_scale(double scale) {
  std::lock_guard lock(mutex_);
  scale_ = scale;
}

void FakeWindow::set_size(PhysicalSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

void FakeWindow::fail_reads(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  read_failure_ = std::move(text);
}

void FakeWindow::fail_close(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  close_failure_ = std::move(text);
}

std::vector<std::string> FakeWindow::evaluated_scripts() const {
  std::lock_guard lock(mutex_);
  return scripts_;
}

int FakeWindow::focus_count() const {
  std::lock_guard lock(mutex_);
  return focus_count_;
}

std::shared_ptr<Window> FakeWindowHost::find(std::string_view label) { return fake(label); }

std::shared_ptr<FakeWindow> FakeWindowHost::fake(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// Returns the windows in label order, not in order of creation. The shared pointers keep them
// alive if they are removed meanwhile.
std::vector<std::shared_ptr<Window>> FakeWindowHost::windows() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

Result<std::shared_ptr<Window>> FakeWindowHost::create(const WindowSpec& window_spec) {
  std::lock_guard lock(mutex_);
  // The failure is used up by one call and comes before the duplicate check, so a retry with the
  // same arguments can succeed.
  if (create_failure_) {
    Error failure{*create_failure_};
    create_failure_.reset();
    return failure;
  }
  if (windows_.contains(window_spec.label))
    return Error{"a window labelled " + window_spec.label + " exists"};
  const double scale = new_window_scale_;
  // The inner size is taken as the whole window, with no frame added, and is what outer_size later
  // returns.
  const PhysicalSize size{static_cast<int>(std::lround(window_spec.inner_size.width * scale)),
                          static_cast<int>(std::lround(window_spec.inner_size.height * scale))};
  PhysicalPoint position;
  // An explicit position wins over centring, and centring needs a primary monitor.
  if (window_spec.position) {
    position = {static_cast<int>(std::lround(window_spec.position->x * scale)),
                static_cast<int>(std::lround(window_spec.position->y * scale))};
  } else if (window_spec.centered && primary_) {
    const Monitor& m = monitors_[*primary_];
    // A window 800 wide on a monitor at x 1920 with width 1920 lands at 1920 + 1120 / 2 = 2480.
    position = {m.position.x + (m.size.width - size.width) / 2,
                m.position.y + (m.size.height - size.height) / 2};
  }
  // The window keeps a reference to this host, so the host must outlive every pointer through
  // which the window is still used.
  auto window = std::make_shared<FakeWindow>(window_spec, position, size, scale, *this);
  windows_.emplace(window_spec.label, window);
  return std::shared_ptr<Window>(window);
}

Result<std::vector<Monitor>> FakeWindowHost::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

Result<std::optional<Monitor>> FakeWindowHost::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (!primary_) return std::optional<Monitor>();
  return std::optional<Monitor>(monitors_[*primary_]);
}

// The list and the index change under one lock, so readers see them as a pair. The index must lie
// within the list, as create and primary_monitor use it directly.
void FakeWindowHost::set_monitors(std::vector<Monitor> monitors,
                                  std::optional<std::size_t> primary) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  primary_ = primary;
}

void FakeWindowHost::fail_next_create(std::string text) {
  std::lock_guard lock(mutex_);
  create_failure_ = std::move(text);
}

void FakeWindowHost::set_new_window_scale(double scale) {
  std::lock_guard lock(mutex_);
  new_window_scale_ = scale;
}

void FakeWindowHost::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Erasing a label that is absent does nothing.
  windows_.erase(label);
}

}  // namespace korrin::platform::fake
