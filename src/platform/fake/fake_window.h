#pragma once
// In-memory windows and monitors for tests and the windowless korrin-cli. A test sets up the
// monitors, moves windows around, makes calls fail, and reads back what the program did.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace korrin::platform::fake {

class FakeWindow final : public Window {
 public:
  FakeWindow(WindowSpec window_spec, PhysicalPoint position, PhysicalSize size, double scale,
             class FakeWindowHost& host);

  const std::string& label() const override { return spec_.label; }
  Result<PhysicalPoint> outer_position() const override;
  Result<PhysicalSize> outer_size() const override;
  Result<double> scale_factor() const override;
  Result<bool> is_minimized() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Status set_position(LogicalPoint position) override;
  Status set_physical_position(PhysicalPoint position) override;
  Status unminimize() override;
  Status show() override;
  Status focus() override;
  Status close() override;
  Status destroy() override;
  Status evaluate_script(const std::string& script) override;

  // What the test sets and reads.
  const WindowSpec& window_spec() const { return spec_; }
  void place_at(PhysicalPoint position);
  void set_minimized(bool minimized);
  void set_scale(double scale);
  void set_size(PhysicalSize size);
  // Reads of position, size and scale fail with this text while set.
  void fail_reads(std::optional<std::string> text);
  // close() fails with this text while set.
  void fail_close(std::optional<std::string> text);
  std::vector<std::string> evaluated_scripts() const;
  int focus_count() const;

 private:
  mutable std::mutex mutex_;
  WindowSpec spec_;
  PhysicalPoint position_;
  PhysicalSize size_;
  double scale_;
  bool minimized_ = false;
  int focus_count_ = 0;
  std::optional<std::string> read_failure_;
  std::optional<std::string> close_failure_;
  std::vector<std::string> scripts_;
  FakeWindowHost& host_;
};

class FakeWindowHost final : public WindowHost {
 public:
  std::shared_ptr<Window> find(std::string_view label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  Result<std::shared_ptr<Window>> create(const WindowSpec& window_spec) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;

  // The same window, with the test's controls.
  std::shared_ptr<FakeWindow> fake(std::string_view label);

  // Monitors in the system's order; `primary` indexes them, none when the system names none.
  void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary);
  // The next create() fails with this text.
  void fail_next_create(std::string text);
  // The scale factor of windows created from now on.
  void set_new_window_scale(double scale);

  // Called by a window that closes or is destroyed.
  void remove(const std::string& label);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::vector<Monitor> monitors_;
  std::optional<std::size_t> primary_;
  std::optional<std::string> create_failure_;
  double new_window_scale_ = 1.0;
};

}  // namespace korrin::platform::fake
