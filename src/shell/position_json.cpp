/*
 * Converts window positions to and from JSON text, for a single point or for a map of points by
 * id. Reading goes through parse, which also collects repeated keys, and then read_point, which
 * consults that collection because the finished JSON value no longer shows them. Both writers
 * build their points with point_json.
 */
#include "shell/position_json.h"

#include <cmath>
#include <set>
#include <vector>

#include "common/json_number.h"

namespace korrin::shell {
namespace {

// Parses strictly and notes the depth of every key that repeats within its object, because the
// JSON library itself keeps the last of repeated keys without a word.
struct ParsedDocument {
  Json json;
  // The depth does not say which object repeated the key. In a map, a repeat in one point
  // therefore marks them all, which changes nothing because one bad point refuses the whole file.
  std::set<std::pair<int, std::string>> repeated_keys;
};

std::optional<ParsedDocument> parse(std::string_view text) {
  ParsedDocument doc;
  // One set of seen keys per object still open, so an "x" in a nested object is not taken for a
  // repeat of the outer one.
  std::vector<std::set<std::string>> open_objects;
  auto track = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.back().insert(parsed.get<std::string>()).second) {
          doc.repeated_keys.emplace(depth, parsed.get<std::string>());
        }
        break;
      default:
        break;
    }
    // Returning true keeps the parsed element; false would drop it from the result.
    return true;
  };
  doc.json = Json::parse(text.begin(), text.end(), track, /*allow_exceptions=*/false);
  if (doc.json.is_discarded()) return std::nullopt;
  return doc;
}

std::optional<double> finite_number(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double x = value.get<double>();
  return std::isfinite(x) ? std::optional(x) : std::nullopt;
}

// `depth` is the nesting depth of the point's own keys in the document.
std::optional<LogicalPoint> read_point(const Json& value, const ParsedDocument& doc, int depth) {
  std::optional<double> x, y;
  if (value.is_array()) {
    if (value.size() != 2) return std::nullopt;
    x = finite_number(value[0]);
    y = finite_number(value[1]);
  } else if (value.is_object()) {
    // Only the array form escapes this check, as it has no keys to repeat.
    if (doc.repeated_keys.contains({depth, "x"}) || doc.repeated_keys.contains({depth, "y"})) {
      return std::nullopt;
    }
    if (!value.contains("x") || !value.contains("y")) return std::nullopt;
    x = finite_number(value["x"]);
    y = finite_number(value["y"]);
  }
  // A value that is neither array nor object also ends here, with both coordinates still empty.
  if (!x || !y) return std::nullopt;
  return LogicalPoint{*x, *y};
}

Json point_json(LogicalPoint point) {
  Json object = Json::object();
  // Doubles, so whole numbers keep their ".0".
  object["x"] = point.x;
  object["y"] = point.y;
  return object;
}

}  // namespace

std::optional<LogicalPoint> read_position_file(std::string_view text) {
  auto doc = parse(text);
  if (!doc) return std::nullopt;
  // Keys of the outermost object are at depth 1; in a map of points each point's keys are one
  // level deeper, at 2.
  return read_point(doc->json, *doc, 1);
}

std::string write_position_file(LogicalPoint point) { return point_json(point).dump(2); }

std::optional<PositionMap> read_positions_file(std::string_view text) {
  auto doc = parse(text);
  // Without the object check, items() on an array would hand out the indexes as ids, so [[1, 2]]
  // would read as a point with id "0".
  if (!doc || !doc->json.is_object()) return std::nullopt;
  PositionMap points;
  for (const auto& [id, value] : doc->json.items()) {
    auto point = read_point(value, *doc, 2);
    if (!point) return std::nullopt;
    points[id] = *point;
  }
  return points;
}

std::string write_positions_file(const PositionMap& points) {
  Json object = Json::object();
  for (const auto& [id, point] : points) object[id] = point_json(point);
  return object.dump(2);
}

}  // namespace korrin::shell
