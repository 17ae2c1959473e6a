#pragma once
// The score editor's window: at most one, labelled "score-editor". Asking for another local
// score while it is open does not replace it; the editor page is asked to close and confirms, and
// the main window then opens the editor again with "afterClose", which waits for the old window
// to be gone.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/event_sink.h"
#include "common/result.h"
#include "platform/window.h"
#include "shell/command_registry.h"

namespace korrin::score_editor {

inline constexpr const char* kEditorNotClosed = "编辑器尚未关闭";
// Sent to the editor page when its window is to close while the page holds unsaved changes: the
// page asks its question and closes itself if the user agrees.
inline constexpr const char* kCloseRequestedEvent = "score-editor-close-requested";
inline constexpr const char* kCloseEditorFirst = "请先关闭制作曲谱窗口后再更新";

struct EditorWindowRequest {
  std::optional<std::string> local_id;
  bool after_close = false;
};

class EditorWindow {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  EditorWindow(platform::WindowHost& host, Sleep sleep) : host_(host), sleep_(std::move(sleep)) {}

  Status open(const EditorWindowRequest& request, EventSink& events);

  // The editor page tells whether it holds changes that are not saved.
  void report_changes(bool has_changes) { has_changes_ = has_changes; }

  // For a close from outside the page (the window manager, the main window closing): with
  // unsaved changes the editor is brought to the front and asked, and true says the window must
  // stay; without them, or when the page never reported, it may close at once.
  bool ask_before_close(EventSink& events);

  // Before the program quits for an update: asks an open editor to close as the user would, so
  // its question about unsaved work runs, and waits up to `patience` for it to be gone. Refused
  // while the user keeps editing.
  Status close_before_quit(std::chrono::milliseconds patience);

 private:
  Status create(const std::string& local_id);
  // Whether the editor window is gone within `checks` looks.
  bool gone_within(long checks);

  platform::WindowHost& host_;
  Sleep sleep_;
  std::atomic<bool> has_changes_{false};
};

// create_score_editor_window, and score_editor_report_changes for the editor page
void register_editor_window_command(shell::CommandRegistry& registry, EditorWindow& editor);

}  // namespace korrin::score_editor
