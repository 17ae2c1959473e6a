// The editor's notes: immutable values in beats, kept sorted so that the view can find the
// visible ones by binary search and snapshots can share them.

export type NoteId = string & { readonly __brand: 'NoteId' };

export interface EditorNote {
  readonly id: NoteId;
  /** Start in beats, ≥ 0. */
  readonly t: number;
  /** Length in beats, ≥ 0.04. */
  readonly dur: number;
  /** 0..127. */
  readonly pitch: number;
  /** 1..127. */
  readonly velocity: number;
}

export interface NoteFields {
  t: number;
  dur: number;
  pitch: number;
  velocity?: number | null;
}

export const MIN_NOTE_BEATS = 0.04;
export const DEFAULT_VELOCITY = 100;

/** Hands out "n1", "n2", … "na", … (base 36), unique for the life of the source. */
export function createNoteIdSource(): () => NoteId {
  let counter = 0;
  return () => `n${(++counter).toString(36)}` as NoteId;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** The note as it enters a score: start ≥ 0, length ≥ 0.04, whole pitch and velocity in range
 * (a velocity of 0 or none means 100). Not-finite fields fall back to those bounds. */
export function normaliseNote(id: NoteId, fields: NoteFields): EditorNote {
  const t = Number.isFinite(fields.t) ? Math.max(0, fields.t) : 0;
  const dur = Number.isFinite(fields.dur) ? Math.max(MIN_NOTE_BEATS, fields.dur) : MIN_NOTE_BEATS;
  const pitch = Number.isFinite(fields.pitch) ? clamp(Math.round(fields.pitch), 0, 127) : 0;
  const rawVelocity = fields.velocity;
  const velocity =
    rawVelocity === undefined || rawVelocity === null || rawVelocity === 0 || !Number.isFinite(rawVelocity)
      ? DEFAULT_VELOCITY
      : clamp(Math.round(rawVelocity), 1, 127);
  return { id, t, dur, pitch, velocity };
}

/** The same note with some fields changed, normalised again. */
export function withFields(note: EditorNote, fields: Partial<NoteFields>): EditorNote {
  return normaliseNote(note.id, { ...note, ...fields });
}

export function noteEnd(note: EditorNote): number {
  return note.t + note.dur;
}

/** Score order: start, then pitch, then id as text. */
export function compareNotes(a: EditorNote, b: EditorNote): number {
  if (a.t !== b.t) return a.t - b.t;
  if (a.pitch !== b.pitch) return a.pitch - b.pitch;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export function sortNotes(notes: readonly EditorNote[]): EditorNote[] {
  return [...notes].sort(compareNotes);
}

/** Index of the first note whose start is at least `beat` in sorted notes. */
export function firstStartingAtOrAfter(notes: readonly { readonly t: number }[], beat: number): number {
  let low = 0;
  let high = notes.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (notes[mid].t < beat) low = mid + 1;
    else high = mid;
  }
  return low;
}

/** A new sorted array with the note inserted at its place (binary search). */
export function insertSorted(notes: readonly EditorNote[], note: EditorNote): EditorNote[] {
  let low = 0;
  let high = notes.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (compareNotes(notes[mid], note) < 0) low = mid + 1;
    else high = mid;
  }
  return [...notes.slice(0, low), note, ...notes.slice(low)];
}
