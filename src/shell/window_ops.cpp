/*
 * Translates the operation names pages send into WindowOp values and decides which of them a
 * window label is granted. The two steps are separate: a known name says nothing about permission,
 * so a caller needs both answers before acting.
 */
#include "shell/window_ops.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "shell/permissions.h"

namespace korrin::shell {
namespace {

using enum WindowOp;

// The size must match the list: a larger one would add entries with an empty name that stand for
// ReadState. A new operation needs an entry here before a page can name it.
constexpr std::array<std::pair<std::string_view, WindowOp>, 14> kNames = {{
    {"read_state", ReadState},
    {"close", Close},
    {"destroy", Destroy},
    {"minimize", Minimize},
    {"unminimize", Unminimize},
    {"toggle_maximize", ToggleMaximize},
    {"show", Show},
    {"focus", Focus},
    {"set_always_on_top", SetAlwaysOnTop},
    {"set_fullscreen", SetFullscreen},
    {"start_dragging", StartDragging},
    {"set_position", SetPosition},
    {"set_size", SetSize},
    {"painted", Painted},
}};

bool among(WindowOp op, std::initializer_list<WindowOp> granted) {
  return std::find(granted.begin(), granted.end(), op) != granted.end();
}

}  // namespace

std::optional<WindowOp> window_op_named(std::string_view name) {
  for (const auto& [op_name, op] : kNames) {
    if (op_name == name) return op;
  }
  return std::nullopt;
}

bool window_may_do(std::string_view label, WindowOp op) {
  // Comes before the label tests, so even an unrecognised label is granted these two.
  if (op == ReadState || op == Painted) return true;
  if (label == kMainWindow) {
    return among(op, {Close, Minimize, Unminimize, Show, Focus, SetAlwaysOnTop, SetFullscreen,
                      StartDragging});
  }
  if (label == kEditorWindow) {
    return among(op,
                 {Close, Destroy, Minimize, ToggleMaximize, Focus, SetAlwaysOnTop, StartDragging});
  }
  if (is_bubble_label(label)) return among(op, {SetPosition, SetSize, StartDragging});
  return false;
}

}  // namespace korrin::shell
