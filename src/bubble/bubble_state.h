#pragma once
// The bookkeeping of the bubble windows for the whole process. Every bubble operation holds the
// lock for all of its work, window creation included, so bubble operations never interleave.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "shell/position_json.h"

namespace korrin::bubble {

struct BubbleState {
  std::mutex mutex;
  // Bubbles created by this process and not closed since.
  std::set<std::string> open;
  // Remembered top-left corners in logical pixels, loaded from the positions file while empty.
  shell::PositionMap positions;
  // The rememberPosition of the latest create per id; an id without an entry counts as true.
  std::map<std::string, bool> remember;
};

}  // namespace korrin::bubble
