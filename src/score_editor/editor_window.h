#pragma once
// The score editor's window: at most one, labelled "score-editor". Asking for another local
// score while it is open does not replace it; the editor page is asked to close and confirms, and
// the main window then opens the editor again with "afterClose", which waits for the old window
// to be gone.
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
};

// create_score_editor_window
void register_editor_window_command(shell::CommandRegistry& registry, EditorWindow& editor);

}  // namespace korrin::score_editor
