#pragma once
// The processed export: a local score written back as a new MIDI file after melody reduction
// and the bass filter, with the source's resolution and primary tempo.
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "harmonica/current_score.h"
#include "harmonica/local_scores.h"
#include "harmonica/smf.h"
#include "harmonica/tracks.h"

namespace korrin::harmonica {

// From the bytes of a score (no store involved); used by the command and by korrin-cli.
Result<std::vector<std::uint8_t>> export_processed_midi(smf::Bytes source,
                                                        const NoteChoice& choice);

// The command's whole operation: loads the local score, exports it and, on success, makes it
// the current score.
Result<std::vector<std::uint8_t>> export_processed_local(CurrentScore& current,
                                                         const LocalScoreStore& store,
                                                         const std::string& local_id,
                                                         const NoteChoice& choice);

}  // namespace korrin::harmonica
