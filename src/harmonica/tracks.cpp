/*
 * Lists the voices of a MIDI file and turns a player's choice among them into extracted notes. The
 * notes are grouped by track and channel, and a second pass over the events adds names and
 * instruments. An entry is identified by its position in that list, so choose_tracks builds the
 * list again from the same bytes to turn positions into channel masks. Extraction then runs with
 * those masks.
 */
#include "harmonica/tracks.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "common/utf8.h"

namespace korrin::harmonica {
namespace {

constexpr std::uint8_t kProgramChange = 0xC0;

// What the tracks say about themselves: each track's first name that is not empty, and each
// channel's first instrument, per track and in the whole file.
struct TrackLabels {
  std::vector<std::string> names;
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint8_t> track_programs;
  std::array<std::optional<std::uint8_t>, 16> file_programs;

  // The track's own instrument wins; otherwise the channel's first one in the file applies. If
  // track 0 sets channel 3 and track 2 holds the notes, track 2 still gets that instrument. The
  // channel indexes a 16-entry array, so it must be below 16.
  std::optional<std::uint8_t> program(std::uint16_t track, std::uint8_t channel) const {
    auto it = track_programs.find({track, channel});
    return it != track_programs.end() ? std::optional(it->second) : file_programs[channel];
  }
};

// "First in the file" follows track order, not time: a late program change in track 0 wins over an
// early one in track 1.
TrackLabels read_labels(const smf::Layout& layout) {
  TrackLabels labels;
  labels.names.resize(layout.tracks.size());
  for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
    smf::TrackReader reader(layout.tracks[i], layout.track_offsets[i]);
    smf::Event e;
    while (reader.next(e)) {
      if (e.kind == smf::EventKind::Meta && e.status == smf::kMetaTrackName &&
          labels.names[i].empty()) {
        labels.names[i] = printable_text(
            std::string_view(reinterpret_cast<const char*>(e.payload.data()), e.payload.size()),
            kTrackNameMaxChars);
      } else if (e.kind == smf::EventKind::Channel && e.type() == kProgramChange) {
        labels.track_programs.try_emplace({static_cast<std::uint16_t>(i), e.channel()}, e.data1);
        if (!labels.file_programs[e.channel()]) labels.file_programs[e.channel()] = e.data1;
      }
    }
  }
  return labels;
}

}  // namespace

Result<std::vector<ScoreTrack>> list_score_tracks(smf::Bytes bytes) {
  auto layout = smf::read_layout(bytes);
  if (!layout) return Error{std::string(kParseErrorPrefix) + layout.error()};
  // Mask 0xFFFF opens all 16 channels of each track, so percussion is listed too. Melody reduction
  // is off, so the counts and ranges cover the full voices.
  auto notes = extract_notes(
      bytes, false, 0, VoiceFilter(std::vector<std::uint16_t>(layout->tracks.size(), 0xFFFF)));
  if (!notes) return Error{notes.error()};

  // The map's key order gives the list its order, and so fixes what each index means.
  std::map<std::pair<std::uint16_t, std::uint8_t>, ScoreTrack> voices;
  for (const ExtractedNote& n : *notes) {
    // A new entry starts with low 127 and high 0, so a first note of pitch 60 sets both to 60.
    ScoreTrack& t = voices[{n.track, n.channel}];
    ++t.notes;
    t.low = std::min(t.low, n.pitch);
    t.high = std::max(t.high, n.pitch);
  }
  const TrackLabels labels = read_labels(*layout);
  std::vector<ScoreTrack> tracks;
  tracks.reserve(voices.size());
  for (auto& [voice, t] : voices) {
    t.track = voice.first;
    t.channel = voice.second;
    t.name = labels.names[t.track];
    t.program = labels.program(t.track, t.channel);
    tracks.push_back(std::move(t));
  }
  return tracks;
}

Result<VoiceFilter> choose_tracks(smf::Bytes bytes, const std::vector<std::int64_t>& indexes) {
  if (indexes.empty()) return Error{kNoTrackChosen};
  auto tracks = list_score_tracks(bytes);
  if (!tracks) return Error{tracks.error()};
  std::vector<std::uint16_t> masks;
  for (std::int64_t index : indexes) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= tracks->size())
      return Error{kBadTrackIndex + std::to_string(index)};
    const ScoreTrack& t = (*tracks)[static_cast<std::size_t>(index)];
    if (masks.size() <= t.track) masks.resize(t.track + std::size_t{1}, 0);
    // One bit per channel: choosing channels 0 and 9 of track 2 gives the masks {0, 0, 0x0201}.
    // Tracks not chosen stay 0, and a repeated index sets the same bit again.
    masks[t.track] = static_cast<std::uint16_t>(masks[t.track] | 1u << t.channel);
  }
  return VoiceFilter(std::move(masks));
}

Result<std::vector<ExtractedNote>> extract_chosen_notes(smf::Bytes bytes,
                                                        const NoteChoice& choice) {
  // An absent choice takes the extractor's default voices, while a present but empty list goes on
  // to choose_tracks and fails there.
  if (!choice.tracks) return extract_notes(bytes, choice.melody_extract, choice.bass_filter_below);
  auto voices = choose_tracks(bytes, *choice.tracks);
  if (!voices) return Error{voices.error()};
  return extract_notes(bytes, choice.melody_extract, choice.bass_filter_below, *voices);
}

}  // namespace korrin::harmonica
