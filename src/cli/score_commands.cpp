// The score pipeline's subcommands: extract, notes, tracks, analyze, preview, schedule, suggest,
// export, editor-import and editor-export.
#include <memory>
#include <string>

#include "cli/cli_io.h"
#include "cli/schedule_flags.h"
#include "cli/subcommands.h"
#include "common/atomic_file.h"
#include "harmonica/analysis.h"
#include "harmonica/arrangement.h"
#include "harmonica/extraction.h"
#include "harmonica/performance_plan.h"
#include "harmonica/preview.h"
#include "harmonica/processed_export.h"
#include "harmonica/score_json.h"
#include "harmonica/tracks.h"
#include "harmonica_ingame/key_map.h"
#include "harmonica_ingame/speed.h"
#include "score_editor/editor_midi.h"

namespace korrin::cli {
namespace {

using namespace harmonica;

// One instance serves all the score subcommands. Since a command line runs exactly one of them,
// fields can be reused: file is a MIDI file for most and the notes JSON for editor-export.
struct Options {
  std::string file;
  std::string out;
  ExtractionFlags extraction;
  ScheduleFlags schedule;
  // export reduces to the melody unless told not to, so it has its own switch and bass limit and
  // takes only the tracks from extraction.
  bool no_melody = false;
  int export_bass = 0;
  std::optional<double> speed;
  std::optional<double> frame_rate;
  std::size_t count = 5;
  double bpm = 0;
  std::string title;
};

Json extracted_note_json(const ExtractedNote& n) {
  Json j;
  j["start"] = json_number(n.start);
  j["end"] = json_number(n.end);
  j["pitch"] = n.pitch;
  j["velocity"] = n.velocity;
  j["track"] = n.track;
  // Channels are counted from 0 in the note and from 1 in the output.
  j["channel"] = n.channel + 1;
  return j;
}

Json buttons_json(const std::vector<MouseButton>& buttons) {
  Json list = Json::array();
  for (auto b : buttons) list.push_back(static_cast<int>(b));
  return list;
}

// Bit b of the set stands for button b: a set of 5 (binary 101) gives [0,2]. Bits above the third
// are not looked at.
Json button_set_json(ButtonSet buttons) {
  Json list = Json::array();
  for (int b = 0; b < 3; ++b)
    if (buttons >> b & 1) list.push_back(b);
  return list;
}

const char* input_name(TimedInput::Kind kind) {
  switch (kind) {
    case TimedInput::Kind::KeyDown:
      return "key_down";
    case TimedInput::Kind::KeyUp:
      return "key_up";
    case TimedInput::Kind::ButtonDown:
      return "button_down";
    case TimedInput::Kind::ButtonUp:
      return "button_up";
  }
  // Reached only by a value outside the four kinds; leaving out a default lets a compiler warn
  // when a kind is added.
  return "";
}

Json scheduled_event_json(const Schedule& schedule, std::size_t i) {
  const auto& e = schedule.events[i];
  Json j;
  j["start"] = json_number(e.start);
  j["duration"] = json_number(e.duration);
  // The hold time is worked out from the event's place in the whole list, which is why this
  // function takes the schedule and an index instead of one event.
  j["hold"] = json_number(hold_time(schedule.events, i));
  j["slot"] = e.slot;
  j["buttons"] = buttons_json(e.buttons);
  return j;
}

// The frame rule's schedule: the notes as played, the notes dropped, every input and the
// prediction.
Json frame_schedule_json(const FrameSchedule& s, const Prediction& prediction) {
  // Unlike the plain event list, which is printed item by item, these three lists are built in
  // memory and printed as one value.
  Json notes = Json::array(), dropped = Json::array(), inputs = Json::array();
  for (const PlannedNote& n : s.notes)
    notes.push_back({{"time", json_number(n.time)},
                     {"press", json_number(n.press)},
                     {"release", json_number(n.release)},
                     {"pitch", n.pitch},
                     {"slot", n.slot},
                     {"buttons", button_set_json(n.buttons)},
                     {"melody", n.melody}});
  for (const DroppedNote& d : s.dropped)
    dropped.push_back({{"time", json_number(d.time)},
                       {"pitch", d.pitch},
                       {"reason", loss_reason_name(d.reason)}});
  for (const TimedInput& in : s.inputs) {
    const bool key = in.kind == TimedInput::Kind::KeyDown || in.kind == TimedInput::Kind::KeyUp;
    // The code's field is named after what it refers to: "slot" for the key inputs, "button" for
    // the mouse ones.
    Json j{{"t", json_number(in.t)},
           {"input", input_name(in.kind)},
           {key ? "slot" : "button", in.code}};
    // A negative value means there is nothing to report, so the field is left out.
    if (in.after >= 0) j["after"] = in.after;
    inputs.push_back(std::move(j));
  }
  return Json{{"notes", std::move(notes)},
              {"dropped", std::move(dropped)},
              {"inputs", std::move(inputs)},
              {"total", json_number(s.total)},
              {"frameRate", prediction.frame_rate},
              {"speed", json_number(prediction.speed)},
              {"prediction", prediction_json(prediction)}};
}

// Prints a successful list as {"<key>":[...]} item by item, or fails with its error.
template <class T, class ItemJson>
void print_list(const Result<std::vector<T>>& result, const char* key, ItemJson item_json) {
  // A failure prints nothing on stdout, because the error is handled before the list's opening is
  // written.
  if (!result) return fail(result.error());
  print_json_list(key, result->size(), [&](std::size_t i) { return item_json((*result)[i]); });
}

// Runs `body` on the bytes of the input file, or fails with the reading error.
template <class Body>
void with_file(const std::string& path, Body body) {
  // The mapping ends with this call, so body must finish with the bytes, or copy what it keeps,
  // before it returns.
  MappedFile file;
  if (auto st = map_input_file(path, file); !st) return fail(st.error());
  body(file.bytes());
}

// Runs `body` on the bytes of the input file and the notes the flags choose, or fails.
template <class Body>
void with_notes(const std::string& path, const ExtractionFlags& flags, Body body) {
  with_file(path, [&](const auto& bytes) {
    // The file is mapped first, so an unreadable file is reported ahead of a bad --tracks list.
    auto choice = note_choice(flags);
    if (!choice) return fail(choice.error());
    body(bytes, *choice);
  });
}

// Prints the JSON of a successful result, or fails with its error.
template <class T, class ToJson>
void print_result(const Result<T>& result, ToJson to_json) {
  if (!result) return fail(result.error());
  print_json(to_json(*result));
}

// Takes the export's result as it is, error included, so a failed export is reported here and
// nothing is written to the path.
void write_output(const std::string& path, const Result<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return fail(bytes.error());
  if (auto st = write_file_atomically(path, *bytes); !st) fail("写入文件失败: " + st.error());
}

// The option keeps a reference to o.file, so the Options must live until the parse is over.
CLI::App* file_command(CLI::App& app, const char* name, const char* help, Options& o) {
  auto* c = app.add_subcommand(name, help);
  c->add_option("FILE", o.file, "Standard MIDI File")->required();
  return c;
}

}  // namespace

void add_score_commands(CLI::App& app) {
  // Only registration happens here; the callbacks run later, inside the parse. Each captures the
  // pointer by value, which keeps the options alive after this function returns.
  auto o = std::make_shared<Options>();

  auto* extract = file_command(app, "extract", "the notes of a score", *o);
  add_extraction_flags(extract, o->extraction);
  extract->callback([o] {
    with_notes(o->file, o->extraction, [](const auto& bytes, const NoteChoice& choice) {
      print_list(extract_chosen_notes(bytes, choice), "notes", extracted_note_json);
    });
  });

  auto* notes = file_command(app, "notes", "the score notes the pages draw", *o);
  add_extraction_flags(notes, o->extraction);
  notes->callback([o] {
    with_notes(o->file, o->extraction, [](const auto& bytes, const NoteChoice& choice) {
      auto extracted = extract_chosen_notes(bytes, choice);
      if (!extracted) return fail(extracted.error());
      // The converted notes can't fail any more; they are wrapped in a Result only because
      // print_list expects one.
      print_list(Result<std::vector<ScoreNote>>(to_score_notes(*extracted)), "notes",
                 score_note_json);
    });
  });

  auto* tracks = file_command(app, "tracks", "the tracks of a score, as --tracks numbers them", *o);
  tracks->callback([o] {
    // The outer lambda owns the options and with_file calls the inner one before returning, so
    // capturing by reference is enough inside.
    with_file(o->file, [&](const auto& bytes) {
      print_result(list_score_tracks(bytes), score_tracks_json);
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
    with_notes(o->file, o->extraction, [](const auto& bytes, const NoteChoice& choice) {
      print_list(build_preview_notes(bytes, choice), "notes", preview_note_json);
    });
  });

  auto* schedule = file_command(app, "schedule", "the performance schedule of a score", *o);
  add_schedule_flags(schedule, o->schedule);
  schedule->add_option("--speed", o->speed,
                       "the performance's speed, which the frame rule plans for (default 1)");
  schedule->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      // There is no --max-speed here, so the bound is the one play uses when that flag is missing.
      const double speed = ingame::start_speed(o->speed, ingame::start_max_speed(std::nullopt));
      auto plan = plan_from_flags(bytes, o->schedule, speed);
      if (!plan) return fail(plan.error());
      const auto map = ingame::build_key_map();
      // Can be dereferenced unchecked: plan_from_flags has already failed if these flags give no
      // valid rate.
      const double rate = *game_frame_rate(o->schedule);
      // Frames are present when the plan follows the frame rule; the plan's plain events are then
      // not printed.
      if (plan->frames)
        return print_json(frame_schedule_json(*plan->frames, predict(*plan, map, rate, speed)));
      const Schedule& s = plan->events;
      // Printed after the events. With a rate of 0 the total stays the only extra field, as there
      // is no game frame rate to predict from.
      Json trailing{{"total", json_number(s.total)}};
      // Without the frame rule, the frame rate still says what the game will hear of it.
      if (rate > 0) {
        trailing["frameRate"] = json_number(rate);
        trailing["speed"] = json_number(speed);
        trailing["prediction"] = prediction_json(predict(*plan, map, rate, speed));
      }
      print_json_list(
          "events", s.events.size(), [&](std::size_t i) { return scheduled_event_json(s, i); },
          trailing);
    });
  });

  auto* suggest = file_command(app, "suggest", "the best arrangements of a score, best first", *o);
  add_extraction_flags(suggest, o->extraction);
  suggest->add_option("--speed", o->speed, "the performance's speed (default 1)");
  suggest->add_option("--frame-rate", o->frame_rate,
                      "the game's frames per second (default: the game's); 0 counts no losses");
  // The lower limit of the check rules out 0 and negative counts before the value is stored as an
  // unsigned size.
  suggest->add_option("--count", o->count, "how many arrangements (default 5)")
      ->check(CLI::Range(1, 98));
  suggest->callback([o] {
    with_notes(o->file, o->extraction, [&](const auto& bytes, const NoteChoice& choice) {
      PerformanceOptions options;
      // Only the rate is filled in, because these options serve just to let chosen_frame_rate
      // settle a missing flag or reject a bad one. They are not passed to the search for
      // arrangements.
      options.frame_rate = o->frame_rate;
      auto rate = chosen_frame_rate(options);
      if (!rate) return fail(rate.error());
      auto chosen = extract_chosen_notes(bytes, choice);
      if (!chosen) return fail(chosen.error());
      const double speed = ingame::start_speed(o->speed, ingame::start_max_speed(std::nullopt));
      // The rate and speed are handed over twice: once for the search and once so that the output
      // names the values it was made with.
      print_json(arrangements_json(
          suggest_arrangements(*chosen, ingame::build_key_map(), *rate, speed, o->count), *rate,
          speed));
    });
  });

  auto* exp = file_command(app, "export", "the processed score as a new MIDI file", *o);
  exp->add_flag("--no-melody", o->no_melody, "keep every voice");
  exp->add_option("--bass", o->export_bass, "drop pitches at or below N (0 = off)")
      ->check(CLI::Range(0, 255));
  // The tracks flag alone, since add_extraction_flags would add --melody and a second --bass.
  add_tracks_flag(exp, o->extraction);
  exp->add_option("-o", o->out, "output file")->required();
  exp->callback([o] {
    // Works on a copy and sets melody and bass from export's own options; the tracks are what
    // remains of the shared flags. Without --no-melody the reduction applies, the opposite of the
    // other commands' default.
    ExtractionFlags flags = o->extraction;
    flags.melody = !o->no_melody;
    flags.bass = o->export_bass;
    with_notes(o->file, flags, [&](const auto& bytes, const NoteChoice& choice) {
      write_output(o->out, export_processed_midi(bytes, choice));
    });
  });

  auto* imp = file_command(app, "editor-import", "a MIDI file as the editor's notes", *o);
  imp->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      // Takes the whole file without a note choice, so the extraction flags are not offered for
      // this command.
      print_result(score_editor::harmonica_editor_import_midi(bytes),
                   score_editor::editor_import_json);
    });
  });

  auto* edit_out = app.add_subcommand("editor-export", "the editor's notes as a MIDI file");
  edit_out->add_option("NOTES_JSON", o->file, "file with a JSON array of notes")->required();
  // Required, so the 0 in Options is only a placeholder and reaches the export just when it is
  // typed.
  edit_out->add_option("--bpm", o->bpm, "tempo in beats per minute")->required();
  edit_out->add_option("--title", o->title, "title written as the track name")->required();
  edit_out->add_option("-o", o->out, "output file")->required();
  edit_out->callback([o] {
    with_file(o->file, [&](const auto& bytes) {
      // The last argument turns exceptions off, so broken text comes back as a discarded value and
      // ends in fail instead of a throw out of the parse.
      const Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (parsed.is_discarded()) return fail("NOTES_JSON: not valid JSON");
      // Valid JSON can still be something other than a list of notes; that second kind of error
      // carries the converter's own text.
      auto in = score_editor::editor_notes_from_json(parsed);
      if (!in) return fail(in.error());
      write_output(o->out, score_editor::harmonica_editor_export_midi(*in, o->bpm, o->title));
    });
  });
}

}  // namespace korrin::cli
