#pragma once
// One top-level GTK window holding one web view.
#include <memory>
#include <optional>
#include <string>

#include "common/json_number.h"
#include "platform/gtk/gtk_window_host.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _cairo cairo_t;

namespace korrin::platform::gtk {

class GtkWebWindow final : public Window {
 public:
  // With a background, the view shows it where its page has not painted until the page reports
  // "painted"; then the view is transparent where the page is.
  GtkWebWindow(GtkWindowHost& host, std::string label, GtkWidget* window, WebKitWebView* view,
               std::optional<Rgb> background_until_painted);

  const std::string& label() const override { return label_; }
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

  // Main thread only, below.
  // A window operation a page asked for on its own window; the result for the page.
  Result<Json> perform(const std::string& op, const Json& args);
  void mark_destroyed() { destroyed_ = true; }
  void set_minimized(bool minimized) { minimized_ = minimized; }
  void set_maximized(bool maximized) { maximized_ = maximized; }
  WebKitWebView* view() const { return view_; }

 private:
  Result<Json> state() const;
  void stop_painting_background();
  static int draw_background(GtkWidget* widget, cairo_t* cairo, GtkWebWindow* self);

  GtkWindowHost& host_;
  std::string label_;
  GtkWidget* window_;
  WebKitWebView* view_;
  bool destroyed_ = false;
  bool minimized_ = false;
  bool maximized_ = false;
  std::optional<Rgb> background_;
  unsigned long background_handler_ = 0;
};

}  // namespace korrin::platform::gtk
