#pragma once
// Reading a note choice from a command's arguments: "melodyExtract", "bassFilterBelow" and
// "tracks", an array of the indexes of the listed tracks that play (absent or null: the tracks
// that play by default).
#include <cstdint>
#include <optional>
#include <vector>

#include "harmonica/tracks.h"
#include "shell/arg_reader.h"

namespace korrin::harmonica {

std::optional<std::vector<std::int64_t>> read_track_choice(shell::ArgReader& args);

NoteChoice read_note_choice(shell::ArgReader& args, bool melody_default);

}  // namespace korrin::harmonica
