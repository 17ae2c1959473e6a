/*
 * Binds the options that choose notes and shape a schedule to ExtractionFlags and ScheduleFlags,
 * and turns the filled structs into the NoteChoice and PerformanceOptions that the planner takes.
 * CLI11 writes into the caller's struct during the parse, so the struct must outlive it, and the
 * conversions belong in a subcommand's callback. plan_from_flags joins the steps: it chooses
 * notes, extracts them, checks the frame rate and plans, stopping at the first error.
 */
#include "cli/schedule_flags.h"

#include <charconv>
#include <string_view>

#include "harmonica/extraction.h"
#include "harmonica_ingame/key_map.h"

namespace korrin::cli {

void add_tracks_flag(CLI::App* command, ExtractionFlags& flags) {
  command->add_option("--tracks", flags.tracks,
                      "comma-separated indexes of the tracks that play, as `tracks` lists them");
}

void add_extraction_flags(CLI::App* command, ExtractionFlags& flags) {
  command->add_flag("--melody", flags.melody, "apply the melody reduction");
  // The range check makes the later narrowing to uint8_t lossless.
  command->add_option("--bass", flags.bass, "with --melody: drop pitches at or below N (0 = off)")
      ->check(CLI::Range(0, 255));
  add_tracks_flag(command, flags);
}

Result<harmonica::NoteChoice> note_choice(const ExtractionFlags& flags) {
  harmonica::NoteChoice choice{flags.melody, static_cast<std::uint8_t>(flags.bass), {}};
  if (!flags.tracks) return choice;
  std::vector<std::int64_t> indexes;
  std::string_view rest = *flags.tracks;
  while (!rest.empty()) {
    // For "0,2" the first item is "0" and two characters go; then find returns npos, the item is
    // "2", and min keeps the removal within the one character left. A trailing comma leaves
    // nothing behind and is accepted, while "0,,2" yields an empty item and fails.
    const std::string_view item = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), item.size() + 1));
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), index);
    // from_chars stops at the first character it can't use, so the end must be compared too: "2x"
    // would otherwise pass as 2. Numbers too large for 64 bits fail through error; "-1" parses and
    // is passed on.
    if (item.empty() || error != std::errc() || end != item.data() + item.size())
      return Error{harmonica::kBadTrackIndex + std::string(item)};
    indexes.push_back(index);
  }
  choice.tracks = std::move(indexes);
  return choice;
}

void add_schedule_flags(CLI::App* command, ScheduleFlags& flags) {
  add_extraction_flags(command, flags.extraction);
  command->add_option("--transpose", flags.transpose, "semitones, clamped to -24..24");
  command->add_flag("--no-fold", flags.no_fold, "drop unplayable pitches instead of folding");
  command->add_option("--range-start", flags.range_start, "in-point of the cut, seconds");
  command->add_option("--range-end", flags.range_end, "out-point of the cut, seconds");
  command->add_option("--frame-rate", flags.frame_rate,
                      "the game's frames per second for the frame rule (default: the game's); "
                      "0 plays one note per chord without it");
  command->add_flag("--no-frame-rule", flags.no_frame_rule,
                    "play one note per chord as without a frame rate, the frame rate only "
                    "predicting what the game hears");
}

harmonica::PerformanceOptions performance_options(const ScheduleFlags& flags) {
  harmonica::PerformanceOptions options;
  options.transpose = flags.transpose;
  options.octave_fold = !flags.no_fold;
  options.melody_extract = flags.extraction.melody;
  options.bass_filter_below = static_cast<std::uint8_t>(flags.extraction.bass);
  options.range_start = flags.range_start;
  options.range_end = flags.range_end;
  // --no-frame-rule overrides --frame-rate with 0 for the plan; game_frame_rate still reads the
  // flag itself.
  options.frame_rate = flags.no_frame_rule ? std::optional(0.0) : flags.frame_rate;
  return options;
}

Result<double> game_frame_rate(const ScheduleFlags& flags) {
  harmonica::PerformanceOptions options;
  options.frame_rate = flags.frame_rate;
  return harmonica::chosen_frame_rate(options);
}

Result<harmonica::PerformancePlan> plan_from_flags(smf::Bytes bytes, const ScheduleFlags& flags,
                                                   double speed) {
  auto choice = note_choice(flags.extraction);
  if (!choice) return Error{choice.error()};
  auto notes = harmonica::extract_chosen_notes(bytes, *choice);
  if (!notes) return Error{notes.error()};
  // Checked apart from the plan because --no-frame-rule hides the given rate from it. After a
  // success, callers can count on game_frame_rate succeeding for the same flags.
  if (auto rate = game_frame_rate(flags); !rate) return Error{rate.error()};
  return harmonica::plan_performance(*notes, performance_options(flags), ingame::build_key_map(),
                                     speed);
}

}  // namespace korrin::cli
