/*
 * Copies result structs field by field into JSON objects; no state is kept between calls. The list
 * functions run the single-record function on each element and wrap the array in an object under
 * one key, so a field added to a record also appears in its list. Times, rates and other
 * fractional values go through json_number, while plain counts are assigned directly. Expected
 * counts and costs are rounded to six decimals first.
 */
#include "harmonica/score_json.h"

#include <cmath>

namespace korrin::harmonica {

Json score_note_json(const ScoreNote& note) {
  Json j;
  j["t"] = json_number(note.t);
  j["dur"] = json_number(note.dur);
  j["pitch"] = note.pitch;
  j["velocity"] = note.velocity;
  return j;
}

Json score_notes_json(const std::vector<ScoreNote>& notes) {
  // Starting from an array rather than a default Json keeps the value a list when there are no
  // notes.
  Json list = Json::array();
  for (const auto& n : notes) list.push_back(score_note_json(n));
  return Json{{"notes", std::move(list)}};
}

Json preview_note_json(const PreviewNote& note) {
  Json j;
  j["t"] = json_number(note.t);
  j["dur"] = json_number(note.dur);
  j["name"] = note.name;
  j["hold"] = json_number(note.hold);
  j["fade"] = json_number(note.fade);
  j["pitch"] = note.pitch;
  return j;
}

Json preview_notes_json(const std::vector<PreviewNote>& notes) {
  Json list = Json::array();
  for (const auto& n : notes) list.push_back(preview_note_json(n));
  return Json{{"notes", std::move(list)}};
}

Json analysis_json(const MidiAnalysis& analysis) {
  Json j;
  j["duration_ms"] = analysis.duration_ms;
  j["bpm"] = json_number(analysis.bpm);
  return j;
}

Json score_track_json(const ScoreTrack& track, std::size_t index) {
  Json j;
  j["index"] = index;
  j["track"] = track.track;
  // The struct counts channels from 0, so channel 9 goes out as 10.
  j["channel"] = track.channel + 1;
  j["name"] = track.name;
  j["program"] = track.program ? Json(*track.program) : Json(nullptr);
  j["notes"] = track.notes;
  j["low"] = track.low;
  j["high"] = track.high;
  j["percussion"] = track.percussion();
  j["playsByDefault"] = track.plays_by_default();
  return j;
}

Json score_tracks_json(const std::vector<ScoreTrack>& tracks) {
  Json list = Json::array();
  // The index is the position in this vector, which can differ from the track number stored in the
  // record itself.
  for (std::size_t i = 0; i < tracks.size(); ++i) list.push_back(score_track_json(tracks[i], i));
  return Json{{"tracks", std::move(list)}};
}

Json prediction_json(const Prediction& p) {
  // Rounds to a millionth to drop floating-point noise from summed chances: 2.00000049 becomes
  // 2000000.49, rounds to 2000000 and goes out as 2.
  const auto count = [](double x) { return json_number(std::round(x * 1e6) / 1e6); };
  Json reasons;
  // Casting the loop index relies on the LossReason values running from 0 to kLossReasons - 1, in
  // the same order as lost_by_reason.
  for (std::size_t r = 0; r < kLossReasons; ++r)
    reasons[loss_reason_name(static_cast<LossReason>(r))] = count(p.lost_by_reason[r]);
  Json lost = Json::array();
  for (const auto& n : p.lost_notes)
    lost.push_back({{"t", json_number(n.time)},
                    {"pitch", n.pitch},
                    {"reason", loss_reason_name(n.reason)},
                    {"chance", count(n.chance)}});
  Json j;
  j["frameRate"] = json_number(p.frame_rate);
  j["speed"] = json_number(p.speed);
  j["notes"] = p.notes;
  j["lost"] = count(p.lost);
  j["reasons"] = std::move(reasons);
  j["lostNotes"] = std::move(lost);
  return j;
}

Json arrangements_json(const std::vector<Arrangement>& arrangements, double frame_rate,
                       double speed) {
  // Same millionth rounding as in prediction_json: 0.12345678 goes out as 0.123457.
  const auto rounded = [](double x) { return json_number(std::round(x * 1e6) / 1e6); };
  Json list = Json::array();
  for (const Arrangement& a : arrangements) {
    Json j;
    j["transpose"] = a.transpose;
    j["octaveFold"] = a.octave_fold;
    j["cost"] = rounded(a.cost);
    j["notes"] = a.notes;
    j["chords"] = a.chords;
    j["outOfRange"] = a.out_of_range;
    j["outOfRangeSeconds"] = rounded(a.out_of_range_seconds);
    j["moved"] = a.moved;
    j["registerChangesPerSecond"] = rounded(a.register_changes_per_second);
    j["splitChords"] = a.split_chords;
    j["lost"] = a.lost;
    list.push_back(std::move(j));
  }
  return Json{{"frameRate", json_number(frame_rate)},
              {"speed", json_number(speed)},
              {"arrangements", std::move(list)}};
}

Json bytes_json(const std::vector<std::uint8_t>& bytes) {
  Json list = Json::array();
  for (std::uint8_t b : bytes) list.push_back(b);
  return list;
}

}  // namespace korrin::harmonica
