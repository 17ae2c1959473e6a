/*
 * Extracts the chosen notes, reads the timing of the same source and writes both as new MIDI
 * bytes. The local form loads the source first and stores it as the current score at the end.
 */
#include "harmonica/processed_export.h"

#include "harmonica/extraction.h"
#include "harmonica/score_midi_writer.h"

namespace korrin::harmonica {

Result<std::vector<std::uint8_t>> export_processed_midi(smf::Bytes source,
                                                        const NoteChoice& choice) {
  auto notes = extract_chosen_notes(source, choice);
  if (!notes) return Error{notes.error()};
  auto timing = read_score_timing(source);
  if (!timing) return Error{timing.error()};
  return write_score_midi(*notes, timing->ticks_per_quarter, timing->tempo, std::nullopt);
}

Result<std::vector<std::uint8_t>> export_processed_local(CurrentScore& current,
                                                         const LocalScoreStore& store,
                                                         const std::string& local_id,
                                                         const NoteChoice& choice) {
  auto source = load_local_score(current, store, local_id);
  if (!source) return source;
  // The export only borrows the source, so the bytes can still be moved into the current score
  // afterwards. What is stored there is the source, not the exported file; the caller gets the
  // export.
  auto exported = export_processed_midi(*source, choice);
  // A failed export leaves the current score as it was.
  if (exported) current.put(local_song_key(local_id), std::move(*source));
  return exported;
}

}  // namespace korrin::harmonica
