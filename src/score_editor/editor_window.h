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

struct EditorWindowRequest {
  std::optional<std::string> local_id;
  bool after_close = false;
};

class EditorWindow {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  EditorWindow(platform::WindowHost& host, Sleep sleep) : host_(host), sleep_(std::move(sleep)) {}

  Status open(const EditorWindowRequest& request, EventSink& events);

 private:
  Status create(const std::string& local_id);

  platform::WindowHost& host_;
  Sleep sleep_;
};

// create_score_editor_window
void register_editor_window_command(shell::CommandRegistry& registry, EditorWindow& editor);

}  // namespace korrin::score_editor
