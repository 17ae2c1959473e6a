#pragma once
// Reading a score: the file's note events paired into notes, ticks turned into seconds through
// the tempo map, and the two timing facts the rest of the program reports.
#include <cstdint>
#include <utility>
#include <vector>

#include "common/result.h"
#include "harmonica/note_model.h"
#include "harmonica/smf.h"

namespace korrin::harmonica {

inline constexpr double HANGING_NOTE_LENGTH = 0.3;
inline constexpr std::uint32_t INITIAL_TEMPO = 500000;
inline constexpr std::uint8_t PERCUSSION_CHANNEL = 9;

// Which voices are read: for each of the file's tracks, a mask of its sixteen channels. The
// default reads every channel of every track except the percussion channel.
class VoiceFilter {
 public:
  static constexpr std::uint16_t kAllButPercussion =
      static_cast<std::uint16_t>(~(1u << PERCUSSION_CHANNEL));

  VoiceFilter() = default;
  // Only the channels of `masks[track]`; tracks beyond the list are not read.
  explicit VoiceFilter(std::vector<std::uint16_t> masks)
      : masks_(std::move(masks)), chosen_(true) {}

  std::uint16_t channels_of(std::size_t track) const {
    if (!chosen_) return kAllButPercussion;
    return track < masks_.size() ? masks_[track] : 0;
  }

 private:
  std::vector<std::uint16_t> masks_;
  bool chosen_ = false;
};

struct ScoreTiming {
  std::uint16_t ticks_per_quarter = 0;
  std::uint32_t tempo = INITIAL_TEMPO;  // the primary tempo, microseconds per quarter note
};

// Without melody reduction, the notes of the voices the filter keeps in the order they close on
// the timeline, then the notes left hanging, by track, channel and key, oldest first within one
// key. With it, the melody of those voices.
Result<std::vector<ExtractedNote>> extract_notes(smf::Bytes bytes, bool melody_extract,
                                                 std::uint8_t bass_filter_below,
                                                 const VoiceFilter& voices = {});

Result<ScoreTiming> read_score_timing(smf::Bytes bytes);

// What a score list shows of a score, from one pass that keeps no notes: how many notes the
// score has, when the last one ends (hanging notes included), and its timing.
struct ScoreSummary {
  std::size_t notes = 0;
  double last_end = 0;  // seconds
  ScoreTiming timing;
};
Result<ScoreSummary> summarise_score(smf::Bytes bytes);

inline double bpm_of_tempo(std::uint32_t tempo) { return 60000000.0 / tempo; }

// Error texts of score reading.
inline constexpr const char* kParseErrorPrefix = "MIDI 解析失败: ";
inline constexpr const char* kSmpteError = "不支持 SMPTE 计时的 MIDI";
inline constexpr const char* kTicksError = "ticks_per_beat 无效";

}  // namespace korrin::harmonica
