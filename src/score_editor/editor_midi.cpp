/*
 * Converts MIDI bytes into the editor's notes and back, and carries both across the JSON boundary
 * to the pages. An import passes through signature check, note extraction and timing, and the
 * first of these to fail ends it. An export takes the notes read by editor_notes_from_json,
 * repairs or drops them one by one, and hands the rest to the MIDI writer. Both directions apply
 * the same minimum note length.
 */
#include "score_editor/editor_midi.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/utf8.h"
#include "harmonica/analysis.h"
#include "harmonica/extraction.h"
#include "harmonica/score_json.h"
#include "harmonica/score_midi_writer.h"

namespace korrin::score_editor {
namespace {

// The first track name that is not empty once cleaned, in file order.
std::string first_track_title(smf::Bytes bytes) {
  auto layout = smf::read_layout(bytes);
  // A layout that cannot be read only costs the title: the import goes on with an empty one.
  if (!layout) return {};
  for (std::size_t i = 0; i < layout->tracks.size(); ++i) {
    smf::TrackReader reader(layout->tracks[i], layout->track_offsets[i]);
    smf::Event e;
    while (reader.next(e)) {
      if (e.kind != smf::EventKind::Meta || e.status != smf::kMetaTrackName) continue;
      std::string title = clean_title(
          std::string_view(reinterpret_cast<const char*>(e.payload.data()), e.payload.size()));
      // A name that cleans down to nothing does not end the search; later names in the same track
      // are tried, then the following tracks.
      if (!title.empty()) return title;
    }
  }
  return {};
}

}  // namespace

std::string clean_title(std::string_view raw) { return printable_text(raw, kTitleMaxChars); }

Result<EditorImport> harmonica_editor_import_midi(smf::Bytes bytes) {
  if (!harmonica::has_midi_signature(bytes)) return Error{harmonica::kNotMidi};
  auto notes = harmonica::extract_notes(bytes, false, 0);
  if (!notes) return Error{notes.error()};
  if (notes->empty()) return Error{harmonica::kNoRecognisedNotes};
  auto timing = harmonica::read_score_timing(bytes);
  if (!timing) return Error{timing.error()};

  EditorImport out;
  out.notes.reserve(notes->size());
  for (const auto& n : *notes) {
    // The length is taken from the note as extracted, so raising a negative start to 0 does not
    // shorten it. Velocity 0 is raised to 1 because a MIDI note-on with velocity 0 means note-off.
    out.notes.push_back({std::max(n.start, 0.0),
                         std::max(harmonica::note_length(n), kEditorMinNoteLength), n.pitch,
                         std::max<std::uint8_t>(n.velocity, 1)});
  }
  out.bpm = harmonica::bpm_of_tempo(timing->tempo);
  out.title = first_track_title(bytes);
  return out;
}

Result<std::vector<std::uint8_t>> harmonica_editor_export_midi(const std::vector<EditorNoteIn>& in,
                                                               double bpm,
                                                               const std::string& title) {
  std::vector<harmonica::ExtractedNote> notes;
  notes.reserve(in.size());
  for (const auto& n : in) {
    // Velocity is not tested here, since a bad one does not cost the note: NaN is replaced below
    // and an infinite one is clamped to 1 or 127.
    if (!std::isfinite(n.t) || !std::isfinite(n.dur) || !std::isfinite(n.pitch)) continue;
    const double pitch = std::clamp(std::round(n.pitch), 0.0, 127.0);
    // A velocity that is not a number (null from the page) becomes the softest one.
    const double velocity =
        std::isnan(n.velocity) ? 1.0 : std::clamp(std::round(n.velocity), 1.0, 127.0);
    // The end is counted from the corrected start, so t = -1 with dur = 0.5 is written as 0 to
    // 0.5. A zero or negative dur becomes 0.04.
    const double start = std::max(n.t, 0.0);
    notes.push_back({start, start + std::max(n.dur, kEditorMinNoteLength),
                     static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(velocity)});
  }
  // Tested after the filtering, so a list whose notes were all dropped fails just like an empty
  // one.
  if (notes.empty()) return Error{kNothingToSave};

  // Microseconds per quarter note: 120 bpm gives 500000, which is also the value for a zero,
  // negative or NaN bpm. An infinite bpm gives 0, which the clamp raises to 1.
  double tempo = bpm > 0 ? std::round(60000000.0 / bpm) : 500000.0;
  tempo = std::clamp(tempo, 1.0, static_cast<double>(harmonica::kMaxTempo));
  return harmonica::write_score_midi(notes, kEditorTicksPerQuarter,
                                     static_cast<std::uint32_t>(tempo), clean_title(title));
}

Json editor_import_json(const EditorImport& imported) {
  Json out = harmonica::score_notes_json(imported.notes);
  out["bpm"] = json_number(imported.bpm);
  out["title"] = imported.title;
  return out;
}

Result<std::vector<EditorNoteIn>> editor_notes_from_json(const Json& value) {
  if (!value.is_array()) return Error{"notes: expected an array"};
  std::vector<EditorNoteIn> notes;
  notes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& v = value[i];
    EditorNoteIn n;
    // Runs parallel to kKeys: the same index must name the same field in both.
    double* fields[4] = {&n.t, &n.dur, &n.pitch, &n.velocity};
    static const char* const kKeys[4] = {"t", "dur", "pitch", "velocity"};
    if (!v.is_object()) return Error{"notes[" + std::to_string(i) + "]: expected an object"};
    for (int k = 0; k < 4; ++k) {
      auto it = v.find(kKeys[k]);
      // Pages serialise a value that is not a finite number as null; it reads as NaN so the
      // note is dropped like any other non-finite one.
      if (it != v.end() && it->is_null()) {
        *fields[k] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      // A missing key is an error, unlike an explicit null. The message reads, for example,
      // "notes[2].dur: expected a number".
      if (it == v.end() || !it->is_number())
        return Error{"notes[" + std::to_string(i) + "]." + kKeys[k] + ": expected a number"};
      *fields[k] = it->get<double>();
    }
    notes.push_back(n);
  }
  return notes;
}

}  // namespace korrin::score_editor
