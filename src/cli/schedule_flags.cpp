#include "cli/schedule_flags.h"

#include "harmonica/extraction.h"
#include "harmonica_ingame/key_map.h"

namespace korrin::cli {

void add_extraction_flags(CLI::App* command, ExtractionFlags& flags) {
  command->add_flag("--melody", flags.melody, "apply the melody reduction");
  command->add_option("--bass", flags.bass, "with --melody: drop pitches at or below N (0 = off)")
      ->check(CLI::Range(0, 255));
}

void add_schedule_flags(CLI::App* command, ScheduleFlags& flags) {
  add_extraction_flags(command, flags.extraction);
  command->add_option("--transpose", flags.transpose, "semitones, clamped to -12..12");
  command->add_flag("--no-fold", flags.no_fold, "drop unplayable pitches instead of folding");
  command->add_option("--range-start", flags.range_start, "in-point of the cut, seconds");
  command->add_option("--range-end", flags.range_end, "out-point of the cut, seconds");
}

harmonica::PerformanceOptions performance_options(const ScheduleFlags& flags) {
  harmonica::PerformanceOptions options;
  options.transpose = flags.transpose;
  options.octave_fold = !flags.no_fold;
  options.melody_extract = flags.extraction.melody;
  options.bass_filter_below = static_cast<std::uint8_t>(flags.extraction.bass);
  options.range_start = flags.range_start;
  options.range_end = flags.range_end;
  return options;
}

Result<harmonica::Schedule> schedule_from_flags(smf::Bytes bytes, const ScheduleFlags& flags) {
  auto notes = harmonica::extract_notes(bytes, flags.extraction.melody,
                                        static_cast<std::uint8_t>(flags.extraction.bass));
  if (!notes) return Error{notes.error()};
  return harmonica::build_schedule(*notes, performance_options(flags), ingame::build_key_map());
}

}  // namespace korrin::cli
