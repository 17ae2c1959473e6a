/*
 * Creates and tracks the program's windows and links their pages to the HostCallbacks.
 * create_on_main builds the GTK window, a content manager with the bridge scripts and a web view
 * in the profile's context, then registers the window, connects its signals and shows it. Handlers
 * attached through connect carry the host and a label, which they use to find the window or to
 * tell the callbacks; on_destroy removes the entry. windows_mutex_ guards windows_, while work on
 * widgets is brought to the main thread. Automation sessions get their views from the same
 * create_on_main.
 */
#include "platform/gtk/gtk_window_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

#include "common/json_number.h"
#include "common/start_trace.h"
#include "platform/gtk/gdk_monitor.h"
#include "platform/gtk/gtk_web_window.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/page_bridge_script.h"
#include "platform/text_scale.h"

namespace korrin::platform::gtk {
namespace {

// What a signal of one window needs to find its way back.
struct WindowTag {
  GtkWindowHost* host;
  // A copied label, not a window pointer: handlers look it up again, and get null once the window
  // has been forgotten.
  std::string label;
};

// GObject calls this when a closure is finalised, so the tag lives just as long as its connection.
void free_tag(gpointer data, GClosure*) { delete static_cast<WindowTag*>(data); }

// Serves the program's pages. Only paths of files built into the program exist; there is no
// file system behind the scheme, so no path can reach outside it.
void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* host = static_cast<GtkWindowHost*>(data);
  // Leading slashes are stripped to match asset names: "/js/main.js" becomes "js/main.js", and "/"
  // becomes empty and then index.html.
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  start_trace("served " + std::string(path));
  auto asset = host->callbacks().find_asset(path);
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %.*s",
                                static_cast<int>(path.size()), path.data());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream neither copies nor frees the bytes (null destroy function), so they must stay valid
  // until WebKit has read them.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void refuse(WebKitURISchemeRequest* request, const char* path) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Serves local files that the program allows pages to show, by absolute path.
void serve_asset_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* host = static_cast<GtkWindowHost*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Turns "/a%20b.png" into "/a b.png". A malformed escape gives null, which ends in the same
  // refusal as a file that is not allowed or cannot be opened.
  std::unique_ptr<char, decltype(&g_free)> path(g_uri_unescape_string(raw_path, nullptr), g_free);
  auto file = path ? host->callbacks().find_local_file(path.get()) : std::nullopt;
  GFile* handle = file ? g_file_new_for_path(file->path.c_str()) : nullptr;
  GFileInputStream* stream = handle ? g_file_read(handle, nullptr, nullptr) : nullptr;
  if (handle) g_object_unref(handle);
  if (stream == nullptr) return refuse(request, raw_path);
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file->path, ignored);
  // A failed size query is not fatal: -1 tells WebKit the length is unknown.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(
      G_INPUT_STREAM(stream), ignored ? -1 : static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, file->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// A message from a page. The label comes from the content manager the message arrived on,
// which belongs to exactly one window; nothing the page writes can change it.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* tag = static_cast<WindowTag*>(data);
  char* text = jsc_value_to_json(message, 0);
  const std::string json = text ? text : "null";
  g_free(text);
  // The answer may come after this handler has returned, so the reply and the context are kept
  // referenced until then.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(message);
  g_object_ref(context);
  // Must be called exactly once: it drops both references, so a second call would release them
  // again, and without a call the page's promise stays pending.
  Reply answer = [reply, context](bool ok, const std::string& json_or_error) {
    if (ok) {
      JSCValue* value = jsc_value_new_from_json(context, json_or_error.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, json_or_error.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };

  // Text that does not parse yields a discarded value, not an exception; it is no object and so
  // goes to on_message.
  const Json parsed = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object() && parsed.value("kind", "") == "window") {
    const std::string op = parsed.value("op", "");
    // The downcast holds because create_on_main fills windows_ with GtkWebWindow objects. The
    // shared_ptr also keeps the window object alive if perform destroys the widget.
    auto window = std::static_pointer_cast<GtkWebWindow>(tag->host->find(tag->label));
    if (!window) return answer(false, "the window is closed"), TRUE;
    if (!tag->host->callbacks().may_do(tag->label, op)) {
      return answer(false,
                    "window operation " + op + " not allowed for window \"" + tag->label + "\""),
             TRUE;
    }
    const Json args = parsed.contains("args") ? parsed["args"] : Json::object();
    auto result = window->perform(op, args);
    answer(result.ok(), result.ok() ? result.value().dump() : result.error());
    return TRUE;
  }
  // Other messages go to the program as JSON text, with the label; on_message takes over the duty
  // to answer.
  tag->host->callbacks().on_message(tag->label, json, std::move(answer));
  return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tag = static_cast<WindowTag*>(data);
  // Inverted for GTK: TRUE stops the delete-event and keeps the window, FALSE lets the default
  // handler destroy it.
  return tag->host->callbacks().on_close_request(tag->label) ? FALSE : TRUE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* tag = static_cast<WindowTag*>(data);
  // GTK sends configure-event for a new size as well as a new position, so on_moved also follows a
  // resize.
  tag->host->callbacks().on_moved(tag->label);
  return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* tag = static_cast<WindowTag*>(data);
  if (auto window = std::static_pointer_cast<GtkWebWindow>(tag->host->find(tag->label))) {
    window->set_minimized(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    window->set_maximized(event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED);
  }
  return FALSE;
}

// The order matters: the flag first, so anyone still holding the window gets an error instead of a
// dead widget; then forget, so the label is free when on_destroyed runs and that callback may
// create a window under it.
void on_destroy(GtkWidget*, gpointer data) {
  auto* tag = static_cast<WindowTag*>(data);
  if (auto window = std::static_pointer_cast<GtkWebWindow>(tag->host->find(tag->label))) {
    window->mark_destroyed();
  }
  tag->host->forget(tag->label);
  tag->host->callbacks().on_destroyed(tag->label);
}

void on_web_process_starting(WebKitWebContext*, gpointer) { start_trace("web_process"); }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) start_trace("load_committed");
  if (event == WEBKIT_LOAD_FINISHED) start_trace("load_finished");
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  start_trace("map_event");
  return FALSE;
}

gboolean no_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;
}

// The desktop's text scaling, from the font resolution GTK renders with (96 dpi is 100 %).
double desktop_text_scale() {
  int xft_dpi = -1;
  g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &xft_dpi, nullptr);
  // The setting is in 1024ths of a dpi: 98304 gives 1.0 and 147456 gives 1.5; an unset value (-1)
  // counts as 1.0.
  return xft_dpi > 0 ? xft_dpi / 1024.0 / 96.0 : 1.0;
}

void fit_zoom(WebKitWebView* view) {
  webkit_web_view_set_zoom_level(view, zoom_for_text_scale(desktop_text_scale()));
}

void on_scale_changed(GtkWidget*, GParamSpec*, gpointer data) {
  auto* tag = static_cast<WindowTag*>(data);
  if (auto window = std::static_pointer_cast<GtkWebWindow>(tag->host->find(tag->label))) {
    fit_zoom(window->view());
  }
}

// Gives every connection its own WindowTag, owned by the closure and freed by free_tag. G_CALLBACK
// erases the handler's type, so the compiler does not check that its parameters match the
// signal's.
template <class Handler>
void connect(gpointer instance, const char* signal, Handler handler, GtkWindowHost* host,
             const std::string& label) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), new WindowTag{host, label}, free_tag,
                        GConnectFlags(0));
}

}  // namespace

GtkWindowHost::GtkWindowHost(HostCallbacks callbacks, std::filesystem::path profile_root,
                             std::string page_prelude, bool automation)
    : callbacks_(std::move(callbacks)),
      profile_root_(std::move(profile_root)),
      page_prelude_(std::move(page_prelude)),
      automation_(automation) {
  // The driver connects as soon as the program runs, before any window exists.
  if (automation_) context_for("default");
}

GtkWindowHost::~GtkWindowHost() {
  for (auto& [name, context] : contexts_) g_object_unref(context);
}

// Makes a profile's context on first use and returns the same one afterwards, so windows of one
// profile share their stored data while other profiles keep theirs in separate directories under
// profile_root_.
WebKitWebContext* GtkWindowHost::context_for(const std::string& profile) {
  if (auto it = contexts_.find(profile); it != contexts_.end()) return it->second;
  const std::string data_dir = (profile_root_ / profile / "data").string();
  const std::string cache_dir = (profile_root_ / profile / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // Pages come from inside the program: no memory is spent caching them for later visits.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_web_process_starting),
                   nullptr);
  webkit_web_context_register_uri_scheme(context, "app", serve_app_scheme, this, nullptr);
  webkit_web_context_register_uri_scheme(context, "asset", serve_asset_scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
  if (automation_ && profile == "default") {
    // WebKit lets one context at a time accept automation; here it is the default profile's.
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  contexts_[profile] = context;
  start_trace("web_context");
  return context;
}

void GtkWindowHost::on_automation_started(WebKitWebContext*, void* session, GtkWindowHost* host) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "korrin-tool-app");
  webkit_automation_session_set_application_info(static_cast<WebKitAutomationSession*>(session),
                                                 info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), host);
}

void* GtkWindowHost::on_automation_view(void*, GtkWindowHost* host) {
  if (host->automation_specs_.empty()) return nullptr;
  // The nth view asked for gets the nth spec, and the last spec serves any further ones: with two
  // specs the indexes run 0, 1, 1, 1.
  const std::size_t index =
      std::min(host->automation_views_made_++, host->automation_specs_.size() - 1);
  const WindowSpec& window_spec = host->automation_specs_[index];
  // create_on_main refuses a label in use; destroy runs on_destroy, which frees it before the next
  // line.
  if (auto existing = host->find(window_spec.label)) (void)existing->destroy();
  auto created = host->create_on_main(window_spec, true);
  if (!created) return nullptr;
  return std::static_pointer_cast<GtkWebWindow>(*created)->view();
}

Result<std::shared_ptr<Window>> GtkWindowHost::create(const WindowSpec& window_spec) {
  // Capturing the spec by reference works because the closure's result is returned from here, so
  // it has run before the caller's spec can go.
  return run_on_main([this, &window_spec] { return create_on_main(window_spec, false); });
}

Result<std::shared_ptr<Window>> GtkWindowHost::create_on_main(const WindowSpec& window_spec,
                                                              bool for_automation) {
  // The label is the key of windows_: a second window under it would replace the first there.
  if (find(window_spec.label)) return Error{"a window labelled " + window_spec.label + " exists"};
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, window_spec.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(window_spec.inner_size.width),
                              static_cast<int>(window_spec.inner_size.height));
  if (window_spec.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(window_spec.min_inner_size->width);
    geometry.min_height = static_cast<int>(window_spec.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (!window_spec.resizable) {
    // A window GTK itself keeps from resizing takes its web view's natural size (200 x 200),
    // which no small bubble wants; the window manager keeps this one at its size instead.
    GdkGeometry fixed{};
    // Equal minimum and maximum fix the size: a 320 x 80 window gets 320 x 80 for both. These
    // hints replace a minimum set above.
    fixed.min_width = fixed.max_width = static_cast<int>(window_spec.inner_size.width);
    fixed.min_height = fixed.max_height = static_cast<int>(window_spec.inner_size.height);
    gtk_window_set_geometry_hints(window, nullptr, &fixed,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  gtk_window_set_decorated(window, window_spec.decorations);
  gtk_window_set_keep_above(window, window_spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, window_spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, window_spec.skip_taskbar);
  // Beyond not taking focus when it appears, such a window asks not to be given it later; the
  // present call at the end is skipped too.
  if (!window_spec.focused) {
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  }
  if (window_spec.transparent) {
    gtk_widget_set_app_paintable(widget, TRUE);
    // The visual must be chosen before the window is realised. Without an RGBA visual the window
    // keeps the default one.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
      gtk_widget_set_visual(widget, rgba);
    }
  }
  if (window_spec.position) {
    gtk_window_move(window, static_cast<int>(window_spec.position->x),
                    static_cast<int>(window_spec.position->y));
  } else if (window_spec.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  connect(content, signal.c_str(), on_script_message, this, window_spec.label);
  // Injected in this order at document start, before the page's own scripts, so later ones can use
  // what the bridge and the prelude set up. Frames inside the page get none of them.
  std::vector<std::string> scripts = {page_bridge_script(), page_prelude_};
  scripts.insert(scripts.end(), window_spec.init_scripts.begin(), window_spec.init_scripts.end());
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_for(window_spec.profile), "user-content-manager",
      content, "is-controlled-by-automation", for_automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The pages are light documents: compositing on the GPU (or, without one, its emulation)
  // costs start-up time and tens of MiB per window and buys them nothing.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  // A window shows one page for its whole life: nothing to keep for going back.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  fit_zoom(view);
  if (window_spec.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  g_signal_connect(view, "context-menu", G_CALLBACK(no_context_menu), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(widget, "map-event", G_CALLBACK(on_mapped), nullptr);
  if (for_automation) {
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), widget);
  }
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
  start_trace("web_view");

  auto web_window = std::make_shared<GtkWebWindow>(*this, window_spec.label, widget, view,
                                                   window_spec.background_until_painted);
  {
    // Held just for the insertion: handlers connected below call find, which takes the same mutex.
    std::lock_guard lock(windows_mutex_);
    windows_[window_spec.label] = web_window;
  }
  // Connected after the window is in windows_, so handlers find it, and before show_all, so the
  // first configure and state events are not missed.
  connect(widget, "delete-event", on_delete, this, window_spec.label);
  connect(widget, "configure-event", on_configure, this, window_spec.label);
  connect(widget, "window-state-event", on_state, this, window_spec.label);
  connect(widget, "destroy", on_destroy, this, window_spec.label);
  if (window_spec.refit_zoom_on_scale_change) {
    connect(widget, "notify::scale-factor", on_scale_changed, this, window_spec.label);
  }

  // An automation view is left empty for the driver to navigate. Otherwise the page's leading
  // slashes go, since the address already ends in one; an empty page asks for the root, which
  // serve_app_scheme answers with index.html.
  if (!for_automation) {
    std::string page = window_spec.page;
    while (!page.empty() && page.front() == '/') page.erase(0, 1);
    webkit_web_view_load_uri(view, ("app://localhost/" + page).c_str());
    start_trace("load_uri");
  }
  gtk_widget_show_all(widget);
  if (window_spec.focused) gtk_window_present(window);
  start_trace("show_all");
  return std::shared_ptr<Window>(web_window);
}

// Returns a shared_ptr, so a window found here stays a valid object after forget, though its calls
// then fail as closed.
std::shared_ptr<Window> GtkWindowHost::find(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// A snapshot: callers walk it without the lock, so windows may open or close meanwhile.
std::vector<std::shared_ptr<Window>> GtkWindowHost::windows() {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

void GtkWindowHost::forget(const std::string& label) {
  std::lock_guard lock(windows_mutex_);
  windows_.erase(label);
}

Result<std::vector<Monitor>> GtkWindowHost::monitors() {
  return run_on_main([]() -> Result<std::vector<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return Error{"no display"};
    std::vector<Monitor> all;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      all.push_back(monitor_of(gdk_display_get_monitor(display, i)));
    }
    return all;
  });
}

Result<std::optional<Monitor>> GtkWindowHost::primary_monitor() {
  return run_on_main([]() -> Result<std::optional<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return Error{"no display"};
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? std::optional(monitor_of(primary)) : std::nullopt;
  });
}

// Returns with the mutex held; the caller unlocks it. On the main thread a plain lock() could
// deadlock: a worker holding the mutex calls create, which waits for this thread. So this thread
// keeps running main-loop work between attempts, and callers must expect signal handlers and
// posted closures to run before it returns.
void GtkWindowHost::lock_around_window_work(std::mutex& mutex) {
  if (!on_main_thread()) return mutex.lock();
  // The holder may be a worker waiting for this thread to create or close a window.
  while (!mutex.try_lock()) {
    // Does not block in the main loop, since releasing the mutex would not wake it; with nothing
    // pending it sleeps 1 ms and tries again.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

void GtkWindowHost::deliver_event(const std::string& name, const std::string& payload_json) {
  // The name is quoted by dump, so a quote in it stays inside the string; payload_json is inserted
  // as it is and must already be valid JSON. A page without the bridge object skips the call.
  const std::string script = "window.__korrin && window.__korrin.deliver(" + Json(name).dump() +
                             ", " + payload_json + ");";
  // Windows are listed when the closure runs, not when the event was raised; one closed meanwhile
  // returns an error, which is dropped.
  post_to_main([this, script] {
    for (const auto& window : windows()) (void)window->evaluate_script(script);
  });
}

}  // namespace korrin::platform::gtk
