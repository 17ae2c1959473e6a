#include "harmonica/score_json.h"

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

Json bytes_json(const std::vector<std::uint8_t>& bytes) {
  Json list = Json::array();
  for (std::uint8_t b : bytes) list.push_back(b);
  return list;
}

}  // namespace korrin::harmonica
