// Small builders for the core's tests.
import { type EditorNote, normaliseNote, type NoteId } from './note';
import { emptyScore, type EditorScore, withNotes } from './score';
import type { RollView } from './rollGeometry';

/** A note "n<name>" from [t, dur, pitch, velocity?]. */
export function note(name: string | number, t: number, dur: number, pitch: number, velocity = 100): EditorNote {
  return normaliseNote(`n${name}` as NoteId, { t, dur, pitch, velocity });
}

export function scoreOf(notes: EditorNote[], selected: (string | number)[] = []): EditorScore {
  return withNotes(emptyScore, notes, new Set(selected.map((name) => `n${name}` as NoteId)));
}

export function ids(...names: (string | number)[]): Set<NoteId> {
  return new Set(names.map((name) => `n${name}` as NoteId));
}

/** The notes as [id, t, dur, pitch] rows, times rounded to 1e-9. */
export function rows(score: EditorScore): [string, number, number, number][] {
  const round = (x: number) => Math.round(x * 1e9) / 1e9;
  return score.notes.map((n) => [n.id, round(n.t), round(n.dur), n.pitch]);
}

/** A roll 800 × 360 px from beat 4, 40 px a beat, rows of 18 px with pitch 80 at the top. */
export const testView: RollView = {
  leftTime: 4,
  topPitch: 80,
  pxPerTime: 40,
  rowPx: 18,
  widthPx: 800,
  heightPx: 360,
  window: { low: 48, high: 99 },
};
