/*
 * Reduces a score to one line for preview: notes are sorted, clustered by start time, and each
 * cluster offers one representative. The choice depends on the last accepted pitch, so clusters
 * have to be walked in order. A second pass trims overlaps and adds the name and envelope.
 */
#include "harmonica/preview.h"

#include <algorithm>
#include <cstdlib>

#include "harmonica/note_order.h"

namespace korrin::harmonica {
Envelope preview_envelope(double dur) {
  if (dur <= 1.25) return {dur, 0.5};
  // The fade is 28% of the length, kept within 0.45 and 1.4: a 3 s note fades for 0.84 and holds
  // for 2.16, and from 5 s on the fade stays at 1.4.
  const double fade = std::min(1.4, std::max(0.45, 0.28 * dur));
  return {std::max(0.8, dur - fade), fade};
}

Result<std::vector<PreviewNote>> preview_notes_from(std::vector<ExtractedNote> notes) {
  std::stable_sort(notes.begin(), notes.end(), by_start_then_pitch_down);

  std::vector<ExtractedNote> accepted;
  for (std::size_t i = 0; i < notes.size();) {
    const double base = notes[i].start;
    std::size_t end = i + 1;
    while (end < notes.size() && notes[end].start - base <= PREVIEW_CLUSTER_WINDOW) ++end;

    // Near the last accepted pitch if any member is; otherwise every member competes.
    bool near_only = false;
    // After an accepted 60, a cluster of 76 and 70 yields 70, since 76 is 16 semitones away. A
    // cluster of 76 alone still yields 76, so chosen is always set.
    if (!accepted.empty()) {
      for (std::size_t k = i; k < end && !near_only; ++k)
        near_only = std::abs(notes[k].pitch - accepted.back().pitch) <= PREVIEW_MAX_LEAP;
    }
    const ExtractedNote* chosen = nullptr;
    for (std::size_t k = i; k < end; ++k) {
      if (near_only && std::abs(notes[k].pitch - accepted.back().pitch) > PREVIEW_MAX_LEAP)
        continue;
      if (!chosen || better_representative(notes[k], *chosen)) chosen = &notes[k];
    }
    // A representative that is too short drops its whole cluster, and the leap test goes on from
    // the earlier accepted pitch.
    if (note_length(*chosen) >= PREVIEW_MIN_LENGTH) accepted.push_back(*chosen);
    i = end;
  }
  if (accepted.empty()) return Error{kNoPreviewNotes};

  std::vector<PreviewNote> out;
  out.reserve(accepted.size());
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    ExtractedNote n = accepted[i];
    // The trim comes after the length test, so a note in the output can be shorter than
    // PREVIEW_MIN_LENGTH.
    if (i + 1 < accepted.size()) n.end = std::min(n.end, accepted[i + 1].start);
    n.end = std::max(n.end, n.start);
    const double dur = note_length(n);
    const Envelope env = preview_envelope(dur);
    // Only the name is folded; the pitch field keeps the original, so 48 is named "C4" and stays
    // 48.
    out.push_back({n.start, dur, note_name(fold_to_range(n.pitch)), env.hold, env.fade, n.pitch});
  }
  return out;
}

Result<std::vector<PreviewNote>> build_preview_notes(smf::Bytes bytes, const NoteChoice& choice) {
  auto notes = extract_chosen_notes(bytes, choice);
  if (!notes) return Error{notes.error()};
  return preview_notes_from(std::move(*notes));
}

}  // namespace korrin::harmonica
