#pragma once
// The JSON records the score commands hand to the pages, keys in the records' order.
#include <vector>

#include "common/json_number.h"
#include "harmonica/analysis.h"
#include "harmonica/note_model.h"
#include "harmonica/preview.h"

namespace korrin::harmonica {

Json score_note_json(const ScoreNote& note);                 // {"t","dur","pitch","velocity"}
Json score_notes_json(const std::vector<ScoreNote>& notes);  // {"notes":[ScoreNote...]}
Json preview_note_json(const PreviewNote& note);
Json preview_notes_json(const std::vector<PreviewNote>& notes);  // {"notes":[PreviewNote...]}
Json analysis_json(const MidiAnalysis& analysis);                // {"duration_ms":n,"bpm":x}
Json bytes_json(const std::vector<std::uint8_t>& bytes);         // [0..255, ...]

}  // namespace korrin::harmonica
