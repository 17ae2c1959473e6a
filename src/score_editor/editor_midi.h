#pragma once
// The score editor's MIDI exchange: a file into editable notes, editable notes into a file.
#include <cstdint>
#include <string>
#include <vector>

#include "common/json_number.h"
#include "common/result.h"
#include "harmonica/note_model.h"
#include "harmonica/smf.h"

namespace korrin::score_editor {

inline constexpr double kEditorMinNoteLength = 0.04;
inline constexpr std::uint16_t kEditorTicksPerQuarter = 480;
inline constexpr std::size_t kTitleMaxChars = 80;
inline constexpr const char* kNothingToSave = "还没有可保存的音符";

struct EditorImport {
  std::vector<harmonica::ScoreNote> notes;
  double bpm = 0;
  std::string title;
};

struct EditorNoteIn {
  double t = 0;
  double dur = 0;
  double pitch = 0;
  double velocity = 0;
};

// Control characters dropped, at most 80 characters kept, white space trimmed.
std::string clean_title(std::string_view raw);

Result<EditorImport> harmonica_editor_import_midi(smf::Bytes bytes);
Result<std::vector<std::uint8_t>> harmonica_editor_export_midi(
    const std::vector<EditorNoteIn>& notes, double bpm, const std::string& title);

Json editor_import_json(const EditorImport& imported);
// Reads the "notes" argument: an array of objects with four numbers "t", "dur", "pitch",
// "velocity"; the error names the first bad element.
Result<std::vector<EditorNoteIn>> editor_notes_from_json(const Json& value);

}  // namespace korrin::score_editor
