// The page's score notes: one list per song and melody/bass setting, fetched once while the
// program still holds the song's score, shared by concurrent askers.
import { invoke, type ScoreNote } from '../bridge';
import { getSiteToken } from '../site/siteToken';
import { isLocalSongId, localIdOf } from '../core/song';

const cache = new Map<string, ScoreNote[]>();
const inFlight = new Map<string, Promise<ScoreNote[]>>();

export interface NotesQuery {
  songId: string;
  melodyExtract: boolean;
  /** The bass value actually sent: 0 unless melody extraction and the bass filter are on. */
  bassFilterBelow: number;
  /** The chosen tracks; null: the score's default. */
  tracks: number[] | null;
}

export function notesKey({ songId, melodyExtract, bassFilterBelow, tracks }: NotesQuery): string {
  return `${songId}:me=${melodyExtract ? 1 : 0}:bf=${bassFilterBelow}:tr=${tracks?.join(',') ?? '-'}`;
}

async function fetchOnline(
  songId: string,
  options: { melodyExtract: boolean; bassFilterBelow: number; tracks: number[] | null },
) {
  const call = async (refresh: boolean) =>
    invoke('harmonica_score_notes', { songId, ...options, authorization: `Bearer ${await getSiteToken({ refresh })}` });
  try {
    return await call(false);
  } catch (reason) {
    if (!String((reason as Error)?.message ?? reason).includes('登录已失效')) throw reason;
    return call(true);
  }
}

async function fetchNotes(query: NotesQuery, cached: boolean): Promise<ScoreNote[]> {
  const options = { melodyExtract: query.melodyExtract, bassFilterBelow: query.bassFilterBelow, tracks: query.tracks };
  let answer: { notes?: ScoreNote[] };
  if (isLocalSongId(query.songId)) {
    answer = await invoke('harmonica_score_notes_local', { localId: localIdOf(query.songId), ...options });
  } else if (cached) {
    answer = await invoke('harmonica_score_notes_cached', { songId: query.songId, ...options });
  } else {
    answer = await fetchOnline(query.songId, options);
  }
  return answer?.notes ?? [];
}

export async function scoreNotes(query: NotesQuery): Promise<ScoreNote[]> {
  const key = notesKey(query);
  const pending = inFlight.get(key);
  if (pending) return pending;
  const request = (async () => {
    const hasMidi = await invoke('harmonica_has_cached_midi', { songId: query.songId });
    const known = cache.get(key);
    if (known && hasMidi) return known;
    const notes = await fetchNotes(query, hasMidi);
    cache.set(key, notes);
    return notes;
  })();
  inFlight.set(key, request);
  try {
    return await request;
  } finally {
    inFlight.delete(key);
  }
}

/** Forgets every list of one song. */
export function clearSongNotes(songId: string): void {
  for (const key of [...cache.keys()]) if (key === songId || key.startsWith(`${songId}:`)) cache.delete(key);
}

/** Forgets the lists of every local score, after a local score was added, changed or removed. */
export function clearLocalNotes(): void {
  for (const key of [...cache.keys()]) if (isLocalSongId(key)) cache.delete(key);
}
