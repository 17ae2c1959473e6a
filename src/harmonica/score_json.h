#pragma once
// The JSON records the score commands hand to the pages, keys in the records' order.
#include <vector>

#include "common/json_number.h"
#include "harmonica/analysis.h"
#include "harmonica/arrangement.h"
#include "harmonica/note_model.h"
#include "harmonica/prediction.h"
#include "harmonica/preview.h"
#include "harmonica/tracks.h"

namespace korrin::harmonica {

Json score_note_json(const ScoreNote& note);                 // {"t","dur","pitch","velocity"}
Json score_notes_json(const std::vector<ScoreNote>& notes);  // {"notes":[ScoreNote...]}
Json preview_note_json(const PreviewNote& note);
Json preview_notes_json(const std::vector<PreviewNote>& notes);  // {"notes":[PreviewNote...]}
Json analysis_json(const MidiAnalysis& analysis);                // {"duration_ms":n,"bpm":x}
Json bytes_json(const std::vector<std::uint8_t>& bytes);         // [0..255, ...]
// {"index","track","channel","name","program","notes","low","high","percussion",
// "playsByDefault"}: the channel counted 1..16 as players know it, the program null when the file
// sets none.
Json score_track_json(const ScoreTrack& track, std::size_t index);
Json score_tracks_json(const std::vector<ScoreTrack>& tracks);  // {"tracks":[ScoreTrack...]}
// {"frameRate","speed","notes","lost","reasons":{"short","repeat","register"},
// "lostNotes":[{"t","pitch","reason","chance"}]}: expected counts, to a millionth.
Json prediction_json(const Prediction& prediction);
// {"frameRate","speed","arrangements":[{"transpose","octaveFold","cost","notes","chords",
// "outOfRange","outOfRangeSeconds","moved","registerChangesPerSecond","splitChords","lost"}]}
Json arrangements_json(const std::vector<Arrangement>& arrangements, double frame_rate,
                       double speed);

}  // namespace korrin::harmonica
