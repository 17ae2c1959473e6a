/*
 * Fetches a song's score bytes from one of three sources, and separately turns such bytes into a
 * performance plan. Either step passes a failure on as the error text of the call that failed.
 */
#include "harmonica_ingame/score_source.h"

#include "harmonica/tracks.h"
#include "harmonica_ingame/key_map.h"

namespace korrin::ingame {

Result<SongScore> obtain_score(IngameContext& context, ScoreSource source, const std::string& song,
                               const std::string& authorization) {
  // A placeholder that each of the three cases overwrites.
  Result<std::vector<std::uint8_t>> bytes = Error{""};
  std::string key = song;
  switch (source) {
    case ScoreSource::Cached:
      bytes = context.current_score.get(song);
      break;
    case ScoreSource::Local:
      // Only a local song gets a derived key; the other sources keep the song text itself.
      key = harmonica::local_song_key(song);
      bytes = harmonica::load_local_score(context.current_score, context.local_scores, song);
      break;
    case ScoreSource::Online:
      bytes = context.fetch_online_score(song, authorization);
      break;
  }
  if (!bytes) return Error{bytes.error()};
  return SongScore{std::move(key), std::move(*bytes)};
}

Result<harmonica::PerformancePlan> plan_of(const std::vector<std::uint8_t>& bytes,
                                           const harmonica::PerformanceOptions& options,
                                           double speed) {
  // Options left unset mean no melody extraction and a bass filter limit of 0.
  auto notes = harmonica::extract_chosen_notes(
      bytes, {options.melody_extract.value_or(false), options.bass_filter_below.value_or(0),
              options.tracks});
  if (!notes) return Error{notes.error()};
  return harmonica::plan_performance(*notes, options, build_key_map(), speed);
}

}  // namespace korrin::ingame
