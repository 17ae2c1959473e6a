/*
 * Decides by window label which permission sets may be called: the main window gets every set, an
 * unrecognised label gets none.
 */
#include "shell/permissions.h"

namespace korrin::shell {

bool is_bubble_label(std::string_view label) { return label.starts_with(kBubblePrefix); }

bool window_may_call(std::string_view label, PermissionSet set) {
  if (label == kMainWindow) return true;
  if (label == kEditorWindow) return set == PermissionSet::Harmonica;
  if (is_bubble_label(label))
    return set == PermissionSet::Bubble || set == PermissionSet::HarmonicaStatus;
  return false;
}

}  // namespace korrin::shell
