#pragma once
// What a page may do to its own window besides calling commands. Every window may read its
// window's state; changing it is granted per label. A page can only ever act on the window that
// shows it.
#include <optional>
#include <string_view>

namespace korrin::shell {

enum class WindowOp {
  ReadState,
  Close,
  Destroy,
  Minimize,
  Unminimize,
  ToggleMaximize,
  Show,
  Focus,
  SetAlwaysOnTop,
  SetFullscreen,
  StartDragging,
  SetPosition,
  SetSize,
  // The page has painted its first frame.
  Painted,
};

// The op a page names ("close", "start_dragging", ...), or nullopt for an unknown name.
std::optional<WindowOp> window_op_named(std::string_view name);

bool window_may_do(std::string_view label, WindowOp op);

}  // namespace korrin::shell
