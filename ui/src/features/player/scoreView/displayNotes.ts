// What the score view draws: each score note at the pitch the game will play, the chosen note of
// each chord solid and the others as ghosts, and the notes the bass filter removed as bass ghosts.
// Notes the fold moves to another octave and notes the game is expected to miss are marked.
// Computed once per data change, never per frame.
import type { ScoreNote } from '../../../bridge';
import { firstStartingAtOrAfter } from '../../../core/note';
import { foldToRange, isPlayable } from '../../../core/pitch';

export type NoteKind = 'solid' | 'ghost' | 'bassGhost';
/** What the current choice does to a note: moves it an octave or more, or loses it. */
export type NoteMark = 'moved' | 'lost' | null;

export interface ShownNote {
  readonly t: number;
  readonly dur: number;
  /** Pitch drawn. */
  readonly pitch: number;
  readonly sourcePitch: number;
  readonly velocity: number;
  readonly kind: NoteKind;
  readonly mark: NoteMark;
}

export interface ShownScore {
  /** Sorted by start. */
  readonly notes: readonly ShownNote[];
  /** Longest note, so a culling query can look back far enough. */
  readonly longestSec: number;
  readonly lowPitch: number | null;
  readonly highPitch: number | null;
}

const CLUSTER_SEC = 0.025;

function displayPitch(sourcePitch: number, transpose: number, octaveFold: boolean): number | null {
  const pitch = Math.round(sourcePitch + transpose);
  if (octaveFold) return foldToRange(pitch);
  return isPlayable(pitch) ? Math.min(127, Math.max(0, pitch)) : null;
}

function wins(candidate: ScoreNote, chosen: ScoreNote): boolean {
  if (candidate.pitch !== chosen.pitch) return candidate.pitch > chosen.pitch;
  if (candidate.dur !== chosen.dur) return candidate.dur > chosen.dur;
  return candidate.velocity > chosen.velocity;
}

export interface ShowSettings {
  transpose: number;
  octaveFold: boolean;
  /** The bass value the fetch sent; 0 when the filter is not in use. */
  bass: number;
  /** Notes the game is expected to miss, at their score time and played pitch. */
  lost?: readonly { t: number; pitch: number }[];
}

/** How far a lost note's reported time may be from the score note it names. */
const LOST_MATCH_SEC = 0.03;

function lostMatcher(lost: readonly { t: number; pitch: number }[]): (t: number, pitch: number) => boolean {
  const byPitch = new Map<number, number[]>();
  for (const note of lost) {
    const times = byPitch.get(note.pitch);
    if (times) times.push(note.t);
    else byPitch.set(note.pitch, [note.t]);
  }
  return (t, pitch) => byPitch.get(pitch)?.some((time) => Math.abs(time - t) <= LOST_MATCH_SEC) ?? false;
}

/** `notes` from the fetch with the song's settings; `unfiltered` from the fetch without the bass filter. */
export function showNotes(
  notes: readonly ScoreNote[],
  unfiltered: readonly ScoreNote[],
  settings: ShowSettings,
): ShownScore {
  const visible = notes
    .map((note) => ({ note, pitch: displayPitch(note.pitch, settings.transpose, settings.octaveFold) }))
    .filter((entry): entry is { note: ScoreNote; pitch: number } => entry.pitch !== null)
    .sort((a, b) => a.note.t - b.note.t || b.note.pitch - a.note.pitch);
  const isLost = lostMatcher(settings.lost ?? []);
  const markOf = (note: ScoreNote, pitch: number): NoteMark => {
    if (isLost(note.t, pitch)) return 'lost';
    return pitch !== Math.round(note.pitch + settings.transpose) ? 'moved' : null;
  };
  const shown: ShownNote[] = [];
  for (let first = 0; first < visible.length;) {
    let end = first;
    let chosen = first;
    while (end < visible.length && visible[end].note.t - visible[first].note.t <= CLUSTER_SEC) {
      if (wins(visible[end].note, visible[chosen].note)) chosen = end;
      end++;
    }
    for (let i = first; i < end; i++) {
      const { note, pitch } = visible[i];
      shown.push({
        t: note.t,
        dur: note.dur,
        pitch,
        sourcePitch: note.pitch,
        velocity: note.velocity,
        kind: i === chosen ? 'solid' : 'ghost',
        mark: markOf(note, pitch),
      });
    }
    first = end;
  }
  if (settings.bass > 0) {
    const kept = new Set(notes.map((note) => `${note.pitch}@${Math.round(note.t * 1000)}`));
    for (const note of unfiltered) {
      if (note.pitch > settings.bass || kept.has(`${note.pitch}@${Math.round(note.t * 1000)}`)) continue;
      const pitch = displayPitch(note.pitch, settings.transpose, settings.octaveFold);
      if (pitch !== null)
        shown.push({
          t: note.t,
          dur: note.dur,
          pitch,
          sourcePitch: note.pitch,
          velocity: note.velocity,
          kind: 'bassGhost',
          mark: null,
        });
    }
    shown.sort((a, b) => a.t - b.t);
  }
  let longestSec = 0;
  let lowPitch: number | null = null;
  let highPitch: number | null = null;
  for (const note of shown) {
    longestSec = Math.max(longestSec, note.dur);
    lowPitch = lowPitch === null ? note.pitch : Math.min(lowPitch, note.pitch);
    highPitch = highPitch === null ? note.pitch : Math.max(highPitch, note.pitch);
  }
  return { notes: shown, longestSec, lowPitch, highPitch };
}

/** How many played notes (chords' ghosts and bass ghosts aside) each mark has. */
export function markCounts(score: ShownScore | null): { moved: number; lost: number } {
  const counts = { moved: 0, lost: 0 };
  for (const note of score?.notes ?? []) if (note.kind !== 'bassGhost' && note.mark) counts[note.mark]++;
  return counts;
}

/** Index range [from, to) of the notes that may overlap score seconds [startSec, endSec]. */
export function visibleRange(score: ShownScore, startSec: number, endSec: number): [number, number] {
  return [
    firstStartingAtOrAfter(score.notes, startSec - score.longestSec),
    firstStartingAtOrAfter(score.notes, endSec + 1e-9),
  ];
}

/** The displayed bass line: the bass pitch moved by the transposition, or null without one. */
export function bassLine(bass: number, transpose: number): number | null {
  return bass > 0 ? Math.min(127, Math.max(1, bass + transpose)) : null;
}

/** Rows shown, low to high: two rows of margin around the notes, within the harmonica's range. */
export function pitchSpan(score: ShownScore, options: { reachDown: boolean; picking: boolean }): [number, number] {
  if (score.lowPitch === null || score.highPitch === null) return [60, 97];
  let low = score.lowPitch;
  let high = score.highPitch;
  if (options.reachDown || options.picking) low = Math.min(low, 60);
  if (options.picking) high = Math.max(high, 97);
  return [Math.max(60, low - 2), Math.min(97, high + 2)];
}

/** A span widened, within the harmonica's range, to fill `rows` rows where the roll has room. */
export function fillRows([low, high]: [number, number], rows: number): [number, number] {
  let from = low;
  let to = high;
  while (to - from + 1 < rows && (from > 60 || to < 97)) {
    if (to < 97) to++;
    if (to - from + 1 < rows && from > 60) from--;
  }
  return [from, to];
}

/** Seconds the view covers: the song's length or its last note's end, whichever is later. */
export function timeSpan(durationMs: number, notes: readonly ShownNote[]): number {
  let end = durationMs / 1000;
  for (const note of notes) end = Math.max(end, note.t + note.dur);
  return Math.max(0.001, end);
}
