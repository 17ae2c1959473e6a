#pragma once
// Melody reduction: keep one melodic line, the voice that sounds highest, one note at a time.
#include <cstdint>
#include <vector>

#include "harmonica/note_model.h"

namespace korrin::harmonica {

inline constexpr double MELODY_CLUSTER_WINDOW = 0.03;

std::vector<ExtractedNote> melody_reduce(std::vector<ExtractedNote> notes,
                                         std::uint8_t bass_filter_below);

}  // namespace korrin::harmonica
