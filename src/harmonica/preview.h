#pragma once
// Preview notes: a score reduced to one line the harmonica samples can sound, with an envelope
// per note.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "harmonica/note_model.h"
#include "harmonica/smf.h"
#include "harmonica/tracks.h"

namespace korrin::harmonica {

inline constexpr double PREVIEW_CLUSTER_WINDOW = 0.025;
inline constexpr int PREVIEW_MAX_LEAP = 14;
inline constexpr double PREVIEW_MIN_LENGTH = 0.012;
inline constexpr const char* kNoPreviewNotes = "曲谱没有可预览的音符";

struct PreviewNote {
  double t = 0;
  double dur = 0;
  std::string name;
  double hold = 0;
  double fade = 0;
  std::uint8_t pitch = 0;

  bool operator==(const PreviewNote&) const = default;
};

// The sound envelope of a note of the given length: (hold, fade) in seconds.
struct Envelope {
  double hold;
  double fade;
};
Envelope preview_envelope(double dur);

Result<std::vector<PreviewNote>> build_preview_notes(smf::Bytes bytes, const NoteChoice& choice);
// The same from notes already extracted.
Result<std::vector<PreviewNote>> preview_notes_from(std::vector<ExtractedNote> notes);

}  // namespace korrin::harmonica
