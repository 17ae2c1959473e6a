/*
 * Registers the editor's MIDI import and export as commands. Each has two stages: the outer
 * function reads the arguments, and the function it returns does the conversion when run and
 * passes any error on.
 */
#include "score_editor/editor_midi_commands.h"

#include "harmonica/score_json.h"
#include "score_editor/editor_midi.h"

namespace korrin::score_editor {

void register_editor_midi_commands(shell::CommandRegistry& registry) {
  registry.add("harmonica_editor_import_midi", [](shell::ArgReader& args) -> shell::CommandRun {
    return [bytes = args.bytes("bytes")](const shell::CallContext&) -> Result<Json> {
      auto imported = harmonica_editor_import_midi(bytes);
      if (!imported) return Error{imported.error()};
      return editor_import_json(*imported);
    };
  });

  registry.add("harmonica_editor_export_midi", [](shell::ArgReader& args) -> shell::CommandRun {
    auto notes = editor_notes_from_json(args.value("notes"));
    // The failure is recorded in args, and an empty list takes the notes' place so that the
    // closure can still be built and the remaining arguments read.
    if (!notes) args.fail(notes.error());
    return
        [notes = notes ? std::move(*notes) : std::vector<EditorNoteIn>{}, bpm = args.number("bpm"),
         title = args.string("title")](const shell::CallContext&) -> Result<Json> {
          auto bytes = harmonica_editor_export_midi(notes, bpm, title);
          if (!bytes) return Error{bytes.error()};
          return harmonica::bytes_json(*bytes);
        };
  });
}

}  // namespace korrin::score_editor
