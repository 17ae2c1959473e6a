#pragma once
// A score's tracks as the player chooses among them. Each voice of the file (a track's notes on
// one channel) is one entry: a file track with notes on several channels, as in a single-track
// file, gives one entry per channel. Entries are listed by track, then channel, with the track's
// name, the channel's instrument, the number of notes and their range; the percussion channel
// does not play unless chosen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "harmonica/extraction.h"
#include "harmonica/smf.h"

namespace korrin::harmonica {

inline constexpr const char* kBadTrackIndex = "音轨编号无效: ";
inline constexpr const char* kNoTrackChosen = "请至少选择一个音轨";
inline constexpr std::size_t kTrackNameMaxChars = 80;

struct ScoreTrack {
  std::uint16_t track = 0;  // the file's track index
  std::uint8_t channel = 0;
  std::string name;                     // the track's name, empty when it has none
  std::optional<std::uint8_t> program;  // the channel's instrument, when the file sets one
  std::size_t notes = 0;
  std::uint8_t low = 127, high = 0;  // the lowest and highest pitch

  bool percussion() const { return channel == PERCUSSION_CHANNEL; }
  bool plays_by_default() const { return !percussion(); }
};

Result<std::vector<ScoreTrack>> list_score_tracks(smf::Bytes bytes);

// The voices of the listed entries with these indexes. An index that names no entry fails with
// kBadTrackIndex and the index, an empty choice with kNoTrackChosen.
Result<VoiceFilter> choose_tracks(smf::Bytes bytes, const std::vector<std::int64_t>& indexes);

// How a command reads a score's notes: the chosen tracks (none: every voice that plays by
// default), then the melody reduction with its bass filter.
struct NoteChoice {
  bool melody_extract = false;
  std::uint8_t bass_filter_below = 0;
  std::optional<std::vector<std::int64_t>> tracks;
};
Result<std::vector<ExtractedNote>> extract_chosen_notes(smf::Bytes bytes, const NoteChoice& choice);

}  // namespace korrin::harmonica
