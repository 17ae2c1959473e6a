#include "harmonica/score_json.h"

#include <string>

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

Result<std::vector<std::uint8_t>> bytes_from_json(const Json& value) {
  if (!value.is_array()) return Error{"expected an array of bytes"};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& v = value[i];
    if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<std::int64_t>() < 0) ||
        v.get<std::uint64_t>() > 255)
      return Error{"byte " + std::to_string(i) + " is not an integer 0..255"};
    bytes.push_back(static_cast<std::uint8_t>(v.get<std::uint64_t>()));
  }
  return bytes;
}

}  // namespace korrin::harmonica
