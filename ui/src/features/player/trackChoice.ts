// The track picker's choice: which tracks play. Stored as the indexes that play, or null for
// the score's own default (every track but the drums); a choice equal to the default is stored
// as null, so that a score whose tracks change keeps following its default.
import type { ScoreTrack } from '../../bridge';

/** The tracks that play under `choice`; indexes the score no longer has are left out. */
export function playingTracks(tracks: readonly ScoreTrack[], choice: readonly number[] | null): Set<number> {
  if (choice === null) return new Set(tracks.filter((track) => track.playsByDefault).map((track) => track.index));
  const known = new Set(tracks.map((track) => track.index));
  return new Set(choice.filter((index) => known.has(index)));
}

function stored(tracks: readonly ScoreTrack[], playing: ReadonlySet<number>): number[] | null {
  const defaults = playingTracks(tracks, null);
  if (playing.size === defaults.size && [...playing].every((index) => defaults.has(index))) return null;
  return [...playing].sort((a, b) => a - b);
}

/** A plain click: the track plays or is muted. The last playing track cannot be muted. */
export function toggleTrack(
  tracks: readonly ScoreTrack[],
  choice: readonly number[] | null,
  index: number,
): number[] | null {
  const playing = playingTracks(tracks, choice);
  if (playing.has(index)) playing.delete(index);
  else playing.add(index);
  if (playing.size === 0) return choice === null ? null : [...choice];
  return stored(tracks, playing);
}

/** A modifier click: only this track plays; on the track already playing alone, back to the default. */
export function soloTrack(
  tracks: readonly ScoreTrack[],
  choice: readonly number[] | null,
  index: number,
): number[] | null {
  const playing = playingTracks(tracks, choice);
  if (playing.size === 1 && playing.has(index)) return null;
  return stored(tracks, new Set([index]));
}
