#include "harmonica/score_commands.h"

#include "harmonica/analysis.h"
#include "harmonica/extraction.h"
#include "harmonica/preview.h"
#include "harmonica/processed_export.h"
#include "harmonica/score_json.h"

namespace korrin::harmonica {
namespace {

using shell::ArgReader;
using shell::CallContext;
using shell::CommandRun;

struct ExtractionArgs {
  bool melody_extract;
  std::uint8_t bass_filter_below;
};

ExtractionArgs read_extraction(ArgReader& args, bool melody_default) {
  return {args.optional_boolean("melodyExtract").value_or(melody_default),
          static_cast<std::uint8_t>(args.optional_integer("bassFilterBelow", 0, 255).value_or(0))};
}

// Where a notes command takes its bytes from, and whether it stores them once its work succeeded.
struct Source {
  CurrentScore& current;
  const LocalScoreStore& store;
  bool local;
  std::string id;

  Result<std::vector<std::uint8_t>> bytes() const {
    return local ? load_local_score(current, store, id) : current.get(id);
  }
  void keep(std::vector<std::uint8_t> bytes) const {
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
      Source source{current, store, local, args.string(local ? "localId" : "songId")};
      return [source, work, e = read_extraction(args, false)](const CallContext&) -> Result<Json> {
        auto bytes = source.bytes();
        if (!bytes) return Error{bytes.error()};
        auto json = work(*bytes, e);
        if (json) source.keep(std::move(*bytes));
        return json;
      };
    };
  };
  registry.add(cached_name, variant(false));
  registry.add(local_name, variant(true));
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
    return [bytes = args.bytes("bytes")](const CallContext&) -> Result<Json> {
      auto analysis = analyze_midi(bytes);
      if (!analysis) return Error{analysis.error()};
      return analysis_json(*analysis);
    };
  });

  registry.add("harmonica_peek_cached_song_id", [&current](ArgReader&) -> CommandRun {
    return [&current](const CallContext&) -> Result<Json> {
      auto id = current.peek_song_id();
      return id ? Json(*id) : Json(nullptr);
    };
  });

  registry.add("harmonica_has_cached_midi", [&current](ArgReader& args) -> CommandRun {
    return [&current, id = args.string("songId")](const CallContext&) -> Result<Json> {
      return Json(current.holds(id));
    };
  });

  registry.add("harmonica_save_local_midi", [&store](ArgReader& args) -> CommandRun {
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

  registry.add(
      "harmonica_export_processed_midi", [&current, &store](ArgReader& args) -> CommandRun {
        return [&current, &store, id = args.string("localId"),
                e = read_extraction(args, true)](const CallContext&) -> Result<Json> {
          auto bytes =
              export_processed_local(current, store, id, e.melody_extract, e.bass_filter_below);
          if (!bytes) return Error{bytes.error()};
          return bytes_json(*bytes);
        };
      });

  add_notes_commands(registry, "harmonica_score_notes_cached", "harmonica_score_notes_local",
                     current, store,
                     [](const std::vector<std::uint8_t>& bytes, ExtractionArgs e) -> Result<Json> {
                       auto notes = extract_notes(bytes, e.melody_extract, e.bass_filter_below);
                       if (!notes) return Error{notes.error()};
                       return score_notes_json(to_score_notes(*notes));
                     });

  add_notes_commands(
      registry, "preview_harmonica_cached", "preview_harmonica_local", current, store,
      [](const std::vector<std::uint8_t>& bytes, ExtractionArgs e) -> Result<Json> {
        auto notes = build_preview_notes(bytes, e.melody_extract, e.bass_filter_below);
        if (!notes) return Error{notes.error()};
        return preview_notes_json(*notes);
      });
}

}  // namespace korrin::harmonica
