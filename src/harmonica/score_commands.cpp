/*
 * Binds command names to the score operations. Each command has two steps: an outer function reads
 * the arguments and returns an inner one, which does the work when it is run and gives JSON or an
 * error. The commands share one current score: cached commands read it, the local notes commands
 * and the export store their source in it after success, and online commands store what they
 * fetched. The score and the local store are captured by reference, so both must outlive the
 * registered commands.
 */
#include "harmonica/score_commands.h"

#include "harmonica/analysis.h"
#include "harmonica/note_choice_args.h"
#include "harmonica/preview.h"
#include "harmonica/processed_export.h"
#include "harmonica/score_json.h"
#include "harmonica/tracks.h"

namespace korrin::harmonica {
namespace {

using shell::ArgReader;
using shell::CallContext;
using shell::CommandRun;

// Where a notes command takes its bytes from, and whether it stores them once its work succeeded.
struct Source {
  // The references make a copy of Source cheap and keep it tied to the shared objects. The methods
  // are const because the run step holds its copy as const; a put through the reference still
  // works there.
  CurrentScore& current;
  const LocalScoreStore& store;
  bool local;
  std::string id;

  Result<std::vector<std::uint8_t>> bytes() const {
    return local ? load_local_score(current, store, id) : current.get(id);
  }
  void keep(std::vector<std::uint8_t> bytes) const {
    // The cached variant got its bytes from the current score, so it has nothing to store.
    if (local) current.put(local_song_key(id), std::move(bytes));
  }
};

// Registers a cached and a local variant of a command that turns a score's bytes into JSON.
template <class Work>
void add_notes_commands(shell::CommandRegistry& registry, const char* cached_name,
                        const char* local_name, CurrentScore& current, const LocalScoreStore& store,
                        Work work) {
  const auto variant = [&current, &store, work](bool local) {
    return [&current, &store, work, local](ArgReader& args) -> CommandRun {
      // The reader is not captured by the run step, so the id and the note choice are taken out of
      // it here and kept by value.
      Source source{current, store, local, args.string(local ? "localId" : "songId")};
      return [source, work, e = read_note_choice(args, false)](const CallContext&) -> Result<Json> {
        auto bytes = source.bytes();
        if (!bytes) return Error{bytes.error()};
        auto json = work(*bytes, e);
        // The bytes are moved only after work has finished reading them. When it fails, the
        // current score stays as it was.
        if (json) source.keep(std::move(*bytes));
        return json;
      };
    };
  };
  registry.add(cached_name, variant(false));
  registry.add(local_name, variant(true));
}

Result<Json> score_notes_of(const std::vector<std::uint8_t>& bytes, const NoteChoice& choice) {
  auto notes = extract_chosen_notes(bytes, choice);
  if (!notes) return Error{notes.error()};
  // The conversion drops notes shorter than SHORT_NOTE_LIMIT, so the JSON can list fewer notes
  // than were extracted.
  return score_notes_json(to_score_notes(*notes));
}

Result<Json> preview_notes_of(const std::vector<std::uint8_t>& bytes, const NoteChoice& choice) {
  auto notes = build_preview_notes(bytes, choice);
  if (!notes) return Error{notes.error()};
  return preview_notes_json(*notes);
}

// The list of tracks does not depend on the choice, which is accepted only to fit the shared work
// signature. The arguments are still read, so a malformed "tracks" is reported for this command
// too.
Result<Json> score_tracks_of(const std::vector<std::uint8_t>& bytes, const NoteChoice&) {
  auto tracks = list_score_tracks(bytes);
  if (!tracks) return Error{tracks.error()};
  return score_tracks_json(*tracks);
}

struct OnlineKind {
  // Uses the current score's bytes when it holds the song, instead of fetching.
  bool reuse_current = false;
  // Keeps fetched bytes as the current score before the work (else only once it succeeded).
  bool keep_before_work = false;
};

// A command on an online song named by "songId", fetched with the page's "authorization". Only
// a command that reuses the current score reads the extraction options; the others work on the
// whole song.
template <class Work>
shell::CommandPrepare online_command(CurrentScore& current, OnlineScoreFetcher fetch,
                                     OnlineKind kind, Work work) {
  // Everything but the current score is captured by value, so the command can be prepared again
  // and again, and each run has its own id, authorization and choice.
  return [&current, fetch, kind, work](ArgReader& args) -> CommandRun {
    return [&current, fetch, kind, work, id = args.string("songId"),
            authorization = args.optional_string("authorization").value_or(""),
            e = kind.reuse_current ? read_note_choice(args, false)
                                   : NoteChoice{}](const CallContext&) -> Result<Json> {
      // Starting from an error sends a command that does not reuse the current score straight to
      // the fetch, by the same path as one whose song is not held.
      Result<std::vector<std::uint8_t>> bytes = Error{kNoCurrentScore};
      if (kind.reuse_current) bytes = current.get(id);
      // This has to be noted before the fetch fills bytes; afterwards nothing would show where
      // they came from.
      const bool fetched = !bytes;
      if (fetched) {
        bytes = fetch(id, authorization);
        if (!bytes) return Error{bytes.error()};
        // A copy, because the work below still reads the bytes.
        if (kind.keep_before_work) current.put(id, *bytes);
      }
      auto json = work(*bytes, e);
      // Bytes that came from the current score, or were stored before the work, are not stored a
      // second time.
      if (json && fetched && !kind.keep_before_work) current.put(id, std::move(*bytes));
      return json;
    };
  };
}

// A command that returns null or the text of its failure.
Result<Json> null_or(const Status& status) {
  if (!status) return Error{status.error()};
  return Json(nullptr);
}

}  // namespace

void register_score_commands(shell::CommandRegistry& registry, CurrentScore& current,
                             const LocalScoreStore& store) {
  registry.add("harmonica_analyze_midi", [](ArgReader& args) -> CommandRun {
    // The bytes are owned by the run step. The analysis touches neither the current score nor the
    // local store.
    return [bytes = args.bytes("bytes")](const CallContext&) -> Result<Json> {
      auto analysis = analyze_midi(bytes);
      if (!analysis) return Error{analysis.error()};
      return analysis_json(*analysis);
    };
  });

  registry.add("harmonica_peek_cached_song_id", [&current](ArgReader&) -> CommandRun {
    return [&current](const CallContext&) -> Result<Json> {
      auto id = current.peek_song_id();
      // Null is the answer when there is no id to report, so it is not an error for the caller.
      return id ? Json(*id) : Json(nullptr);
    };
  });

  registry.add("harmonica_has_cached_midi", [&current](ArgReader& args) -> CommandRun {
    return [&current, id = args.string("songId")](const CallContext&) -> Result<Json> {
      return Json(current.holds(id));
    };
  });

  registry.add("harmonica_save_local_midi", [&store](ArgReader& args) -> CommandRun {
    // The id and the bytes are read while preparing; writing, and the analysis that can refuse it,
    // wait for the run.
    return [&store, id = args.string("localId"),
            bytes = args.bytes("bytes")](const CallContext&) -> Result<Json> {
      auto analysis = store.save(id, bytes);
      if (!analysis) return Error{analysis.error()};
      return analysis_json(*analysis);
    };
  });

  registry.add("harmonica_read_local_midi", [&store](ArgReader& args) -> CommandRun {
    return [&store, id = args.string("localId")](const CallContext&) -> Result<Json> {
      auto bytes = store.read(id);
      if (!bytes) return Error{bytes.error()};
      return bytes_json(*bytes);
    };
  });

  registry.add("harmonica_delete_local_midi", [&store](ArgReader& args) -> CommandRun {
    return [&store, id = args.string("localId")](const CallContext&) {
      return null_or(store.remove(id));
    };
  });

  // Melody reduction is on by default here, while the notes commands default to off. Without
  // "melodyExtract" the export is therefore one melodic line, though the notes shown for the same
  // score are not reduced.
  registry.add("harmonica_export_processed_midi",
               [&current, &store](ArgReader& args) -> CommandRun {
                 return [&current, &store, id = args.string("localId"),
                         e = read_note_choice(args, true)](const CallContext&) -> Result<Json> {
                   auto bytes = export_processed_local(current, store, id, e);
                   if (!bytes) return Error{bytes.error()};
                   return bytes_json(*bytes);
                 };
               });

  // Each call registers two names for one work function, so a cached and a local command differ
  // only in where the bytes come from and whether they are stored.
  add_notes_commands(registry, "harmonica_score_notes_cached", "harmonica_score_notes_local",
                     current, store, score_notes_of);
  add_notes_commands(registry, "preview_harmonica_cached", "preview_harmonica_local", current,
                     store, preview_notes_of);
  add_notes_commands(registry, "harmonica_score_tracks_cached", "harmonica_score_tracks_local",
                     current, store, score_tracks_of);
}

// The fetcher is copied into each command, so the caller's own may go away after this call; the
// current score may not.
void register_online_score_commands(shell::CommandRegistry& registry, CurrentScore& current,
                                    OnlineScoreFetcher fetch) {
  // Fetched bytes are stored even if the extraction then fails, so a later call for the same song
  // with another choice can find them without a fetch.
  registry.add("harmonica_score_notes",
               online_command(current, fetch, {.reuse_current = true, .keep_before_work = true},
                              score_notes_of));
  // With both flags off, this fetches even when the current score holds the song, and stores the
  // bytes only once the preview has been built.
  registry.add("preview_harmonica", online_command(current, fetch, {}, preview_notes_of));
  // The work cannot fail, so every successful fetch replaces the current score. The answer is only
  // the size, such as {"bytes": 2048}; no note is extracted or sounded here.
  registry.add("play_harmonica",
               online_command(current, fetch, {},
                              [](const std::vector<std::uint8_t>& bytes, const NoteChoice&) {
                                return Result<Json>(Json{{"bytes", bytes.size()}});
                              }));
}

}  // namespace korrin::harmonica
