// The main window's preview: which song plays, starting it from the song's settings and range,
// pausing, seeking, and taking setting changes live. One preview at a time.
import { isLocalSongId, localIdOf, type Song } from '../../core/song';
import { invoke, type PreviewNote } from '../../bridge';
import { createStore } from '../../lib/store';
import { pageAudio, tapPageAudio } from '../../audio/pageAudio';
import { PreviewPlayer, type LiveSettings } from '../../audio/player';
import { effectiveSpeed, readPrefs, scoreChoice } from '../../lib/songPrefs';
import { computeRange } from '../../core/range';

export interface PreviewState {
  songId: string | null;
  loading: boolean;
  paused: boolean;
}

export const previewStore = createStore<PreviewState>({ songId: null, loading: false, paused: false });

export const player = new PreviewPlayer(pageAudio);

tapPageAudio(() => player.peakVoices);

async function previewNotes(song: Song): Promise<PreviewNote[]> {
  const prefs = readPrefs(song.songId);
  const options = scoreChoice(prefs);
  let answer: { notes?: PreviewNote[] };
  if (await invoke('harmonica_has_cached_midi', { songId: song.songId })) {
    answer = await invoke('preview_harmonica_cached', { songId: song.songId, ...options });
  } else if (isLocalSongId(song.songId)) {
    answer = await invoke('preview_harmonica_local', { localId: localIdOf(song.songId), ...options });
  } else {
    throw new Error('请先查看曲谱');
  }
  return answer?.notes ?? [];
}

/** Starts `song` from the player's cursor; `paused` starts it paused. Failures reject. */
async function begin(song: Song, paused = false): Promise<void> {
  previewStore.set({ songId: song.songId, loading: true, paused });
  try {
    const notes = await previewNotes(song);
    const prefs = readPrefs(song.songId);
    const range = computeRange(prefs.inPoint, prefs.outPoint, song.durationMs, song.bpm);
    const onEnd = () => {
      if (previewStore.get().songId === song.songId && !previewStore.get().loading)
        previewStore.set({ songId: null, loading: false, paused: false });
    };
    const starting = player.start(notes, {
      speed: effectiveSpeed(prefs, song.bpm),
      bpm: song.bpm,
      transpose: prefs.transpose,
      octaveFold: prefs.octaveFold,
      range: range.active ? range : null,
      onEnd,
    });
    // A pause asked for while loading (or kept over a restart) holds the start paused.
    if (previewStore.get().paused) player.pause();
    if (await starting) previewStore.set({ songId: song.songId, loading: false, paused: player.isPaused });
  } catch (reason) {
    player.stop();
    previewStore.set({ songId: null, loading: false, paused: false });
    throw reason;
  }
}

/** The preview button: stops the song's preview, or starts it (stopping any other). */
export async function togglePreview(song: Song): Promise<void> {
  const state = previewStore.get();
  if (state.loading) return;
  if (state.songId === song.songId) return stopPreview();
  player.stop();
  player.setCursor(null);
  await begin(song);
}

export function stopPreview(): void {
  player.stop();
  previewStore.set({ songId: null, loading: false, paused: false });
}

export function togglePause(): void {
  const state = previewStore.get();
  if (!state.songId) return;
  const paused = !state.paused;
  if (paused) player.pause();
  else player.resume();
  previewStore.set({ ...state, paused });
}

export function previewPosition(songId: string): number | null {
  return previewStore.get().songId === songId ? player.position() : null;
}

export function seekPreview(seconds: number): void {
  player.seek(seconds);
  if (!player.isPlaying && previewStore.get().songId && !previewStore.get().loading)
    previewStore.set({ songId: null, loading: false, paused: false });
}

/** Speed, transposition or fold of the song being previewed, applied without a restart. */
export function changePreviewLive(songId: string, settings: Partial<LiveSettings>): void {
  if (previewStore.get().songId === songId) player.change(settings);
}

/** Melody or bass settings changed: play again from the position reached, paused if it was. */
export async function restartPreview(song: Song): Promise<void> {
  const state = previewStore.get();
  if (state.songId !== song.songId || state.loading) return;
  const position = player.position();
  const paused = player.isPaused;
  player.stop();
  player.setCursor(position);
  await begin(song, paused);
}

/** A new song in the panel starts its preview from the beginning. */
export function resetCursor(): void {
  if (!previewStore.get().songId) player.setCursor(null);
}
