#pragma once
// Windows with web views on GTK 3 and WebKitGTK. Pages come from the program's own "app://"
// scheme; each web view has its own content manager, so a message always arrives tagged with
// the label of the window that really sent it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace korrin::platform::gtk {

class GtkWebWindow;

struct Asset {
  std::string mime_type;
  std::string_view bytes;
};

struct LocalFile {
  std::filesystem::path path;
  std::string mime_type;
};

// Answers a page's message exactly once, on the main thread: ok with a JSON text, or an error
// text.
using Reply = std::function<void(bool ok, const std::string& json_or_error)>;

struct HostCallbacks {
  // The page files built into the program, by path below the root ("index.html").
  std::function<std::optional<Asset>(std::string_view path)> find_asset;
  // A local file a page asks for through "asset://localhost/<escaped absolute path>"; nullopt
  // for anything outside the allowed folders.
  std::function<std::optional<LocalFile>(std::string_view path)> find_local_file;
  // A message a page posted: its JSON text and the label of the window that showed the page.
  std::function<void(const std::string& label, const std::string& message, Reply reply)> on_message;
  // Whether the page of `label` may perform the window operation `op` on its own window.
  std::function<bool(const std::string& label, const std::string& op)> may_do;
  // The user asked to close the window; it closes afterwards unless this returns false.
  std::function<bool(const std::string& label)> on_close_request;
  std::function<void(const std::string& label)> on_moved;
  std::function<void(const std::string& label)> on_destroyed;
};

class GtkWindowHost final : public WindowHost {
 public:
  // `profile_root` holds each profile's web storage, so pages keep it across runs;
  // `page_prelude` runs at the start of every page, before its own scripts.
  GtkWindowHost(HostCallbacks callbacks, std::filesystem::path profile_root,
                std::string page_prelude, bool automation);
  ~GtkWindowHost() override;

  std::shared_ptr<Window> find(std::string_view label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  Result<std::shared_ptr<Window>> create(const WindowSpec& window_spec) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  void lock_around_window_work(std::mutex& mutex) override;

  // Hands an event to every page; safe from any thread.
  void deliver_event(const std::string& name, const std::string& payload_json);

  // Used by the windows themselves.
  const HostCallbacks& callbacks() const { return callbacks_; }
  void forget(const std::string& label);
  // The windows an automation session asks for, in order (a session's later requests get the
  // last one again): windows made as described, with views the session controls. Without
  // automation the program creates its windows itself.
  void set_automation_windows(std::vector<WindowSpec> window_specs) {
    automation_specs_ = std::move(window_specs);
  }

 private:
  WebKitWebContext* context_for(const std::string& profile);
  Result<std::shared_ptr<Window>> create_on_main(const WindowSpec& window_spec,
                                                 bool for_automation);
  static void on_automation_started(WebKitWebContext* context, void* session, GtkWindowHost* host);
  static void* on_automation_view(void* session, GtkWindowHost* host);

  HostCallbacks callbacks_;
  std::filesystem::path profile_root_;
  std::string page_prelude_;
  bool automation_;
  std::vector<WindowSpec> automation_specs_;
  std::size_t automation_views_made_ = 0;
  std::map<std::string, WebKitWebContext*> contexts_;
  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<GtkWebWindow>, std::less<>> windows_;

  friend class GtkWebWindow;
};

}  // namespace korrin::platform::gtk
