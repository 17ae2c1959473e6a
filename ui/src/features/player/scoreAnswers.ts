// The native answers the song panel shows beside the score: its tracks, the arrangement
// suggestions and the loss forecast of a start with the current settings. Each is asked again
// when what it depends on changes, a moment after the last change, and an answer that arrives
// after a newer question is dropped.
import { useEffect, useState } from 'react';
import { invoke, type Arrangement, type PerformancePrediction, type ScoreTrack } from '../../bridge';
import { errorText } from '../../lib/errorText';
import { isLocalSongId, localIdOf, type Song } from '../../core/song';
import { frameRateArg } from './performance/frameRate';
import { startArgs } from './performance/performance';
import { effectiveSpeed, readPrefs, scoreChoice } from '../../lib/songPrefs';
import { scoreNotes } from '../../lib/notesCache';

export type Answer<T> = { status: 'loading' } | { status: 'failed'; text: string } | { status: 'ready'; value: T };

const SETTLE_MS = 150;

/** The song's score held by the program: an online song's is fetched with its notes. */
async function scoreAtHand(song: Song): Promise<void> {
  if (isLocalSongId(song.songId)) return;
  await scoreNotes({ songId: song.songId, ...scoreChoice(readPrefs(song.songId)) });
}

/** The answer to `question`, asked a moment after it last changed. While a new song's first
 * answer is on its way it is loading; for the same song the last answer stays until the next. */
function useAnswer<T>(songId: string, question: string, ask: () => Promise<T>, fallback: string): Answer<T> {
  const [held, setHeld] = useState<{ songId: string; answer: Answer<T> }>({ songId, answer: { status: 'loading' } });
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      ask().then(
        (value) => current && setHeld({ songId, answer: { status: 'ready', value } }),
        (reason) => current && setHeld({ songId, answer: { status: 'failed', text: errorText(reason, fallback) } }),
      );
    }, SETTLE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [question]);
  return held.songId === songId ? held.answer : { status: 'loading' };
}

function songKey(song: Song): { songId: string } | { localId: string } {
  return isLocalSongId(song.songId) ? { localId: localIdOf(song.songId) } : { songId: song.songId };
}

export function useScoreTracks(song: Song, reloadKey: number): Answer<ScoreTrack[]> {
  return useAnswer(
    song.songId,
    JSON.stringify([song.songId, reloadKey]),
    async () => {
      await scoreAtHand(song);
      const key = songKey(song);
      const answer =
        'localId' in key
          ? await invoke('harmonica_score_tracks_local', key)
          : await invoke('harmonica_score_tracks_cached', key);
      return answer.tracks;
    },
    '音轨读取失败',
  );
}

/** `settings` changes whenever the song's settings or the frame rate do. */
export function useSuggestions(song: Song, settings: unknown, reloadKey: number): Answer<Arrangement[]> {
  return useAnswer(
    song.songId,
    JSON.stringify([song.songId, settings, reloadKey]),
    async () => {
      await scoreAtHand(song);
      const prefs = readPrefs(song.songId);
      const args = { ...scoreChoice(prefs), speed: effectiveSpeed(prefs, song.bpm), ...frameRateArg(), count: 3 };
      const key = songKey(song);
      const answer =
        'localId' in key
          ? await invoke('harmonica_suggest_arrangement_local', { ...key, ...args })
          : await invoke('harmonica_suggest_arrangement_cached', { ...key, ...args });
      return answer.arrangements;
    },
    '编排建议计算失败',
  );
}

export function usePrediction(song: Song, settings: unknown, reloadKey: number): Answer<PerformancePrediction> {
  return useAnswer(
    song.songId,
    JSON.stringify([song.songId, settings, reloadKey]),
    async () => {
      await scoreAtHand(song);
      const args = startArgs(song);
      const key = songKey(song);
      return 'localId' in key
        ? invoke('harmonica_predict_performance_local', { ...key, ...args })
        : invoke('harmonica_predict_performance_cached', { ...key, ...args });
    },
    '丢音估算失败',
  );
}
