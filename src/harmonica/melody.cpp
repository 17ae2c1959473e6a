/*
 * Groups notes into voices by track and channel, thins each voice to one note at a time and
 * returns the line with the highest mean pitch. The bass filter runs before the grouping, so a
 * filtered note affects neither a line nor its mean. The result is empty when no voice keeps a
 * note.
 */
#include "harmonica/melody.h"

#include <algorithm>
#include <map>
#include <utility>

#include "harmonica/note_order.h"

namespace korrin::harmonica {
namespace {

// Reduces one voice to its skyline; returns the notes kept, in start order.
std::vector<ExtractedNote> skyline(std::vector<ExtractedNote> notes) {
  std::stable_sort(notes.begin(), notes.end(), by_start_then_pitch_down);
  std::vector<ExtractedNote> chosen;
  // The window is measured from the cluster's first note and does not slide: starts of 0, 0.02 and
  // 0.04 give the clusters {0, 0.02} and {0.04}.
  for (std::size_t i = 0; i < notes.size();) {
    const double base = notes[i].start;
    ExtractedNote best = notes[i];
    std::size_t j = i + 1;
    for (; j < notes.size() && notes[j].start - base <= MELODY_CLUSTER_WINDOW; ++j)
      if (notes[j].pitch > best.pitch) best = notes[j];
    chosen.push_back(best);
    i = j;
  }
  // Starts strictly ascend here, because the next cluster begins past this one's window, so
  // cutting each end at the next start leaves no overlap.
  for (std::size_t i = 0; i + 1 < chosen.size(); ++i)
    chosen[i].end = std::min(chosen[i].end, chosen[i + 1].start);
  // This has to follow the trimming, which can shorten a note below the limit: one kept at 0.028
  // before one at 0.032 has 0.004 left and goes.
  std::erase_if(chosen, [](const ExtractedNote& n) { return note_length(n) < SHORT_NOTE_LIMIT; });
  return chosen;
}

}  // namespace

std::vector<ExtractedNote> melody_reduce(std::vector<ExtractedNote> notes,
                                         std::uint8_t bass_filter_below) {
  // Voices are considered in (track, channel) order, which decides between equal means.
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<ExtractedNote>> voices;
  for (const auto& n : notes) {
    // The bound itself is filtered too, and 0 turns the filter off.
    if (bass_filter_below != 0 && n.pitch <= bass_filter_below) continue;
    voices[{n.track, n.channel}].push_back(n);
  }
  notes.clear();
  notes.shrink_to_fit();

  std::vector<ExtractedNote> best;
  double best_mean = 0;
  for (auto& [voice, voice_notes] : voices) {
    auto line = skyline(std::move(voice_notes));
    if (line.empty()) continue;
    double sum = 0;
    for (const auto& n : line) sum += n.pitch;
    const double mean = sum / static_cast<double>(line.size());
    // The strict comparison leaves a tie with the earlier voice.
    if (best.empty() || mean > best_mean) {
      best = std::move(line);
      best_mean = mean;
    }
  }
  return best;
}

}  // namespace korrin::harmonica
