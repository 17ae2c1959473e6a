/*
 * Builds a StartArgs from the arguments of a start command, with the score source deciding which
 * keys are looked at. Optional keys that are absent stay empty, except that the authorization
 * becomes an empty string and the any-key pause becomes false. Speeds are passed on as read, with
 * no bounds applied here.
 */
#include "harmonica_ingame/start_args.h"

#include <cstdint>
#include <limits>

#include "harmonica/note_choice_args.h"

namespace korrin::ingame {

StartArgs read_start_args(shell::ArgReader& args, ScoreSource source) {
  StartArgs out;
  out.song = args.string(source == ScoreSource::Local ? "localId" : "songId");
  out.speed = args.optional_number("speed");
  out.max_speed = args.optional_number("maxSpeed");
  if (auto t = args.optional_integer("transpose", std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()))
    out.options.transpose = static_cast<std::int32_t>(*t);
  out.options.octave_fold = args.optional_boolean("octaveFold");
  out.options.tracks = harmonica::read_track_choice(args);
  out.options.frame_rate = args.optional_number("frameRate");
  if (source == ScoreSource::Online)
    out.authorization = args.optional_string("authorization").value_or("");
  if (source != ScoreSource::Online) {
    out.options.melody_extract = args.optional_boolean("melodyExtract");
    // The bounds 0 to 255 are those of uint8_t, so the cast below keeps the value.
    if (auto bass = args.optional_integer("bassFilterBelow", 0, 255))
      out.options.bass_filter_below = static_cast<std::uint8_t>(*bass);
    out.options.range_start = args.optional_number("rangeStart");
    out.options.range_end = args.optional_number("rangeEnd");
  }
  // A parse error goes to the reader and leaves the hotkeys empty, while reading carries on.
  if (const Json* hotkeys = args.optional_value("hotkeys")) {
    auto parsed = parse_hotkeys(*hotkeys);
    if (parsed)
      out.hotkeys = std::move(*parsed);
    else
      args.fail(parsed.error());
  }
  out.any_key_pause = args.optional_boolean("anyKeyPause").value_or(false);
  return out;
}

double read_play_speed_args(shell::ArgReader& args) { return args.number("speed"); }

}  // namespace korrin::ingame
