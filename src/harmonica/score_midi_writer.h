#pragma once
// Writing notes as a single-track Standard MIDI File, shared by the processed export and the
// score editor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "harmonica/note_model.h"

namespace korrin::harmonica {

inline constexpr const char* kNothingToUpload = "处理后没有可上传的音符";
inline constexpr std::uint32_t kMaxTempo = 16777215;

// Notes at `ticks_per_quarter` and `tempo` (microseconds per quarter note), with a track name
// when a title is given (an empty title still writes one).
Result<std::vector<std::uint8_t>> write_score_midi(const std::vector<ExtractedNote>& notes,
                                                   std::uint16_t ticks_per_quarter,
                                                   std::uint32_t tempo,
                                                   const std::optional<std::string>& title);

}  // namespace korrin::harmonica
