// The score pipeline's subcommands: extract, notes, analyze, preview, schedule, export,
// editor-import and editor-export.
#include <memory>
#include <string>

#include "cli/cli_io.h"
#include "cli/schedule_flags.h"
#include "cli/subcommands.h"
#include "common/atomic_file.h"
#include "harmonica/analysis.h"
#include "harmonica/extraction.h"
#include "harmonica/preview.h"
#include "harmonica/processed_export.h"
#include "harmonica/score_json.h"
#include "score_editor/editor_midi.h"

namespace korrin::cli {
namespace {

using namespace harmonica;

struct Options {
  std::string file;
  std::string out;
  ExtractionFlags extraction;
  ScheduleFlags schedule;
  bool no_melody = false;
  int export_bass = 0;
  double bpm = 0;
  std::string title;
};

Json extracted_note_json(const ExtractedNote& n) {
  Json j;
  j["start"] = json_number(n.start);
  j["end"] = json_number(n.end);
  j["pitch"] = n.pitch;
  j["velocity"] = n.velocity;
  return j;
}

Json scheduled_event_json(const Schedule& schedule, std::size_t i) {
  const auto& e = schedule.events[i];
  Json j;
  j["start"] = json_number(e.start);
  j["duration"] = json_number(e.duration);
  j["hold"] = json_number(hold_time(schedule.events, i));
  j["slot"] = e.slot;
  Json buttons = Json::array();
  for (auto b : e.buttons) buttons.push_back(static_cast<int>(b));
  j["buttons"] = std::move(buttons);
  return j;
}

// Prints a successful list as {"<key>":[...]} item by item, or fails with its error.
template <class T, class ItemJson>
void print_list(const Result<std::vector<T>>& result, const char* key, ItemJson item_json) {
  if (!result) return fail(result.error());
  print_json_list(key, result->size(), [&](std::size_t i) { return item_json((*result)[i]); });
}

// Runs `body` on the bytes of the input file, or fails with the reading error.
template <class Body>
void with_file(const std::string& path, Body body) {
  MappedFile file;
  if (auto st = map_input_file(path, file); !st) return fail(st.error());
  body(file.bytes());
}

// Prints the JSON of a successful result, or fails with its error.
template <class T, class ToJson>
void print_result(const Result<T>& result, ToJson to_json) {
  if (!result) return fail(result.error());
  print_json(to_json(*result));
}

void write_output(const std::string& path, const Result<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return fail(bytes.error());
  if (auto st = write_file_atomically(path, *bytes); !st) fail("写入文件失败: " + st.error());
}

CLI::App* file_command(CLI::App& app, const char* name, const char* help, Options& o) {
  auto* c = app.add_subcommand(name, help);
  c->add_option("FILE", o.file, "Standard MIDI File")->required();
  return c;
}

}  // namespace

void add_score_commands(CLI::App& app) {
  auto o = std::make_shared<Options>();

  auto* extract = file_command(app, "extract", "the notes of a score", *o);
  add_extraction_flags(extract, o->extraction);
  extract->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      print_list(
          extract_notes(bytes, o->extraction.melody, static_cast<std::uint8_t>(o->extraction.bass)),
          "notes", extracted_note_json);
    });
  });

  auto* notes = file_command(app, "notes", "the score notes the pages draw", *o);
  add_extraction_flags(notes, o->extraction);
  notes->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      auto extracted =
          extract_notes(bytes, o->extraction.melody, static_cast<std::uint8_t>(o->extraction.bass));
      if (!extracted) return fail(extracted.error());
      print_list(Result<std::vector<ScoreNote>>(to_score_notes(*extracted)), "notes",
                 score_note_json);
    });
  });

  auto* analyze = file_command(app, "analyze", "length and tempo of a score", *o);
  analyze->callback([o] {
    with_file(o->file,
              [&](const auto& bytes) { print_result(analyze_midi(bytes), analysis_json); });
  });

  auto* preview = file_command(app, "preview", "the preview notes of a score", *o);
  add_extraction_flags(preview, o->extraction);
  preview->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      print_list(build_preview_notes(bytes, o->extraction.melody,
                                     static_cast<std::uint8_t>(o->extraction.bass)),
                 "notes", preview_note_json);
    });
  });

  auto* schedule = file_command(app, "schedule", "the performance schedule of a score", *o);
  add_schedule_flags(schedule, o->schedule);
  schedule->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      auto s = schedule_from_flags(bytes, o->schedule);
      if (!s) return fail(s.error());
      print_json_list(
          "events", s->events.size(), [&](std::size_t i) { return scheduled_event_json(*s, i); },
          Json{{"total", json_number(s->total)}});
    });
  });

  auto* exp = file_command(app, "export", "the processed score as a new MIDI file", *o);
  exp->add_flag("--no-melody", o->no_melody, "keep every voice");
  exp->add_option("--bass", o->export_bass, "drop pitches at or below N (0 = off)")
      ->check(CLI::Range(0, 255));
  exp->add_option("-o", o->out, "output file")->required();
  exp->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      write_output(o->out, export_processed_midi(bytes, !o->no_melody,
                                                 static_cast<std::uint8_t>(o->export_bass)));
    });
  });

  auto* imp = file_command(app, "editor-import", "a MIDI file as the editor's notes", *o);
  imp->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      print_result(score_editor::harmonica_editor_import_midi(bytes),
                   score_editor::editor_import_json);
    });
  });

  auto* edit_out = app.add_subcommand("editor-export", "the editor's notes as a MIDI file");
  edit_out->add_option("NOTES_JSON", o->file, "file with a JSON array of notes")->required();
  edit_out->add_option("--bpm", o->bpm, "tempo in beats per minute")->required();
  edit_out->add_option("--title", o->title, "title written as the track name")->required();
  edit_out->add_option("-o", o->out, "output file")->required();
  edit_out->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      const Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (parsed.is_discarded()) return fail("NOTES_JSON: not valid JSON");
      auto in = score_editor::editor_notes_from_json(parsed);
      if (!in) return fail(in.error());
      write_output(o->out, score_editor::harmonica_editor_export_midi(*in, o->bpm, o->title));
    });
  });
}

}  // namespace korrin::cli
