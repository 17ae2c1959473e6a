/*
 * Opens the score editor's window, brings it forward and waits for it to go, finding it by its
 * label each time so that a second one is not created beside it. Opening either reuses the window
 * that exists or, with after_close, polls until the old one has gone and then creates a new one.
 * The has_changes_ flag starts out false with each new window and decides whether ask_before_close
 * turns to the page.
 */
#include "score_editor/editor_window.h"

#include <algorithm>

#include "shell/permissions.h"

namespace korrin::score_editor {
namespace {

constexpr const char* kBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,CalculateNativeWinOcclusion "
    "--disable-background-timer-throttling --disable-renderer-backgrounding "
    "--disable-backgrounding-occluded-windows";

// The wait for an editor that is closing: 100 checks 20 ms apart.
constexpr int kCloseChecks = 100;
constexpr std::chrono::milliseconds kCloseCheckInterval{20};

// The id goes into the page address unescaped, so only characters that need no escaping pass.
bool is_plain_local_id(const std::string& id) {
  // An empty id passes too: it stands for opening the editor without a particular score.
  return id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-';
         });
}

void bring_to_front(platform::Window& window) {
  (void)window.unminimize();
  (void)window.show();
  (void)window.focus();
}

}  // namespace

Status EditorWindow::open(const EditorWindowRequest& request, EventSink& events) {
  const std::string local_id = request.local_id.value_or("");
  if (!is_plain_local_id(local_id)) return Error{"本地曲谱 ID 无效"};

  // An editor that is already open is not replaced. It comes to the front, and its page is told
  // the requested id by an event, so success here does not mean that the score has been loaded.
  if (!request.after_close) {
    auto existing = host_.find(shell::kEditorWindow);
    if (!existing) return create(local_id);
    bring_to_front(*existing);
    if (!local_id.empty()) events.emit("score-editor-request-close", Json(local_id));
    return ok_status();
  }

  if (!gone_within(kCloseChecks)) return Error{kEditorNotClosed};
  return create(local_id);
}

// Success means that no editor window is left. It fails when the close request is refused or the
// window is still there once patience runs out.
Status EditorWindow::close_before_quit(std::chrono::milliseconds patience) {
  auto existing = host_.find(shell::kEditorWindow);
  if (!existing) return ok_status();
  bring_to_front(*existing);
  const bool asked = existing->close().ok();
  // The handle is not needed any more: the wait below looks the window up afresh at each check.
  existing.reset();
  // The division drops the remainder: 500 ms gives 25 checks and 30 ms gives 1. Below 20 ms it
  // gives 0, which still looks once.
  if (!asked || !gone_within(patience / kCloseCheckInterval)) return Error{kCloseEditorFirst};
  return ok_status();
}

// Looks first and sleeps only between looks, so 100 checks sleep 99 times, about 1.98 s in all. A
// window that has already gone costs no sleep.
bool EditorWindow::gone_within(long checks) {
  for (long check = 1; host_.find(shell::kEditorWindow); ++check) {
    if (check >= checks) return false;
    sleep_(kCloseCheckInterval);
  }
  return true;
}

// True means that the page has been sent the close request and the window is still open. False
// means that there is no window or no reported change, and nothing was sent.
bool EditorWindow::ask_before_close(EventSink& events) {
  auto window = host_.find(shell::kEditorWindow);
  if (!window || !has_changes_) return false;
  bring_to_front(*window);
  events.emit(kCloseRequestedEvent, Json(nullptr));
  return true;
}

Status EditorWindow::create(const std::string& local_id) {
  // A new page has reported nothing yet.
  has_changes_ = false;
  platform::WindowSpec window_spec;
  window_spec.label = std::string(shell::kEditorWindow);
  window_spec.page = local_id.empty() ? "editor.html" : "editor.html?localId=" + local_id;
  window_spec.title = "制作曲谱";
  window_spec.inner_size = {1180, 760};
  window_spec.min_inner_size = platform::LogicalSize{960, 640};
  window_spec.centered = true;
  window_spec.resizable = true;
  window_spec.maximizable = true;
  window_spec.decorations = false;
  window_spec.transparent = true;
  window_spec.shadow = false;
  window_spec.focused = true;
  window_spec.browser_arguments = kBrowserArguments;
  auto window = host_.create(window_spec);
  if (!window) return Error{"打开制作窗口失败: " + window.error()};
  return ok_status();
}

// The registered functions keep a reference to the editor, so it must outlive every use of them.
void register_editor_window_command(shell::CommandRegistry& registry, EditorWindow& editor) {
  registry.add("create_score_editor_window",
               [&editor](shell::ArgReader& args) -> shell::CommandRun {
                 EditorWindowRequest request{args.optional_string("localId"),
                                             args.optional_boolean("afterClose").value_or(false)};
                 return [&editor, request](const shell::CallContext& context) -> Result<Json> {
                   if (auto opened = editor.open(request, context.events); !opened)
                     return Error{opened.error()};
                   return Json(nullptr);
                 };
               });
  registry.add("score_editor_report_changes",
               [&editor](shell::ArgReader& args) -> shell::CommandRun {
                 // Read while the arguments are at hand; the caller is known only from the
                 // context, so it is checked when the command runs.
                 const bool has_changes = args.boolean("hasChanges");
                 return [&editor, has_changes](const shell::CallContext& context) -> Result<Json> {
                   // Only the editor's own page speaks for its changes.
                   if (context.caller != shell::kEditorWindow)
                     return Error{"score_editor_report_changes 只能由制作窗口调用"};
                   editor.report_changes(has_changes);
                   return Json(nullptr);
                 };
               });
}

}  // namespace korrin::score_editor
