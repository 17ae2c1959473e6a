#include "harmonica/score_json.h"

namespace korrin::harmonica {

Json score_notes_json(const std::vector<ScoreNote>& notes) {
  Json list = Json::array();
  for (const auto& n : notes) {
    Json j;
    j["t"] = json_number(n.t);
    j["dur"] = json_number(n.dur);
    j["pitch"] = n.pitch;
    j["velocity"] = n.velocity;
    list.push_back(std::move(j));
  }
  return Json{{"notes", std::move(list)}};
}

Json preview_notes_json(const std::vector<PreviewNote>& notes) {
  Json list = Json::array();
  for (const auto& n : notes) {
    Json j;
    j["t"] = json_number(n.t);
    j["dur"] = json_number(n.dur);
    j["name"] = n.name;
    j["hold"] = json_number(n.hold);
    j["fade"] = json_number(n.fade);
    j["pitch"] = n.pitch;
    list.push_back(std::move(j));
  }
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
