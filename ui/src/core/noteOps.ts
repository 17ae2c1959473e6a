// Edits of the score's notes. Each takes a score and gives a new one (or the same one when the
// edit does nothing); a drag applies its edit to the score as it was when the drag began.
import { DEFAULT_VELOCITY, type EditorNote, MIN_NOTE_BEATS, noteEnd, type NoteId } from './note';
import { type EditorScore, withNotes } from './score';
import { type Snap, snapLength, snapOffset, snapTime } from './snap';

const EPSILON = 1e-9;
const GLUE_TOLERANCE_BEATS = 0.0001;

function selected(score: EditorScore, ids: ReadonlySet<NoteId>): EditorNote[] {
  return score.notes.filter((note) => ids.has(note.id));
}

function replaceNotes(
  score: EditorScore,
  ids: ReadonlySet<NoteId>,
  change: (note: EditorNote) => EditorNote,
): EditorScore {
  return withNotes(
    score,
    score.notes.map((note) => (ids.has(note.id) ? change(note) : note)),
  );
}

/** Moves the notes by `dt` beats and `dp` semitones, all or none: when any of them would start
 * before 0 or leave 0..127 the score is returned unchanged, so a chord keeps its shape. */
export function moveNotes(score: EditorScore, ids: ReadonlySet<NoteId>, dt: number, dp: number): EditorScore {
  const moving = selected(score, ids);
  if (moving.length === 0 || (dt === 0 && dp === 0)) return score;
  const fits = moving.every((n) => n.t + dt >= -EPSILON && n.pitch + dp >= 0 && n.pitch + dp <= 127);
  if (!fits) return score;
  return replaceNotes(score, ids, (n) => ({ ...n, t: Math.max(0, n.t + dt), pitch: n.pitch + dp }));
}

export interface DragMove {
  /** Pointer movement since the press, in beats and semitones. */
  dt: number;
  dp: number;
  isShift: boolean;
  isCtrl: boolean;
}

/** A move drag applied to the score at its start: the time offset snapped, Shift alone locks the
 * pitch, Ctrl alone the time, both together put the notes back; at an edge the whole group
 * stops there. */
export function dragNotes(origin: EditorScore, ids: ReadonlySet<NoteId>, move: DragMove, snap: Snap): EditorScore {
  if (move.isShift && move.isCtrl) return origin;
  const moving = selected(origin, ids);
  if (moving.length === 0) return origin;
  const minT = Math.min(...moving.map((n) => n.t));
  const minP = Math.min(...moving.map((n) => n.pitch));
  const maxP = Math.max(...moving.map((n) => n.pitch));
  const dt = move.isCtrl ? 0 : Math.max(-minT, snapOffset(move.dt, snap));
  const dp = move.isShift ? 0 : Math.min(127 - maxP, Math.max(-minP, Math.round(move.dp)));
  return moveNotes(origin, ids, dt, dp);
}

/** Copies of the notes under new ids at the same place; the copies become the selection. */
export function copyNotes(score: EditorScore, ids: ReadonlySet<NoteId>, nextId: () => NoteId): EditorScore {
  const copies = selected(score, ids).map((note) => ({ ...note, id: nextId() }));
  return withNotes(score, [...score.notes, ...copies], new Set(copies.map((n) => n.id)));
}

/** The pencil's new note: at the snapped time under the pointer, velocity 100. */
export function pencilNote(beat: number, pitch: number, snap: Snap, lengthBeats: number): Omit<EditorNote, 'id'> {
  return { t: snapTime(beat, snap), dur: Math.max(MIN_NOTE_BEATS, lengthBeats), pitch, velocity: DEFAULT_VELOCITY };
}

/** A resize drag: each note's length is its snapped starting length plus the snapped movement
 * of the end, at least one grid step (0.04 beats without snapping). */
export function resizeNotes(
  origin: EditorScore,
  ids: ReadonlySet<NoteId>,
  deltaBeats: number,
  snap: Snap,
): EditorScore {
  const delta = snapOffset(deltaBeats, snap);
  const least = snap.grid ?? MIN_NOTE_BEATS;
  return replaceNotes(origin, ids, (n) => ({ ...n, dur: Math.max(least, snapLength(n.dur, snap) + delta) }));
}

/** The stretch handle's drag: starts and lengths scaled around the selection's first start by
 * (pointer − first start) / (last end − first start), the pointer span at least 0.04 beats. */
export function stretchNotes(
  origin: EditorScore,
  ids: ReadonlySet<NoteId>,
  pointerBeat: number,
  snap: Snap,
): EditorScore {
  const notes = selected(origin, ids);
  if (notes.length < 2) return origin;
  const first = Math.min(...notes.map((n) => n.t));
  const last = Math.max(...notes.map(noteEnd));
  if (last - first <= 0) return origin;
  const factor = Math.max(MIN_NOTE_BEATS, pointerBeat - first) / (last - first);
  const anchor = snapTime(first, snap);
  return replaceNotes(origin, ids, (n) => ({
    ...n,
    t: Math.max(0, anchor + (n.t - first) * factor),
    dur: Math.max(MIN_NOTE_BEATS, snapLength(n.dur, snap) * factor),
  }));
}

/** A point of the roll: beats across, and pitch up as a continuous value (row p spans p..p+1). */
export interface RollPoint {
  beat: number;
  pitch: number;
}

/** The part of segment a→b inside the box, as fractions 0..1 of the segment, or null. */
function clipSegment(
  a: RollPoint,
  b: RollPoint,
  box: { t0: number; t1: number; p0: number; p1: number },
): [number, number] | null {
  let low = 0;
  let high = 1;
  const edges: [number, number][] = [
    [-(b.beat - a.beat), a.beat - box.t0],
    [b.beat - a.beat, box.t1 - a.beat],
    [-(b.pitch - a.pitch), a.pitch - box.p0],
    [b.pitch - a.pitch, box.p1 - a.pitch],
  ];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q < 0) return null;
    } else if (p < 0) {
      low = Math.max(low, q / p);
    } else {
      high = Math.min(high, q / p);
    }
  }
  return low <= high ? [low, high] : null;
}

/** The slice tool's cut: every note the line a→b crosses is cut at the snapped time of the
 * middle of the line's stretch inside it; a cut within 0.04 beats of either end is ignored. The
 * left part keeps the note, the right part is a new note of the same pitch and velocity. */
export function sliceNotes(
  score: EditorScore,
  a: RollPoint,
  b: RollPoint,
  snap: Snap,
  nextId: () => NoteId,
): EditorScore {
  const result: EditorNote[] = [];
  let changed = false;
  for (const note of score.notes) {
    const inside = clipSegment(a, b, { t0: note.t, t1: noteEnd(note), p0: note.pitch, p1: note.pitch + 1 });
    const cut = inside ? snapTime(a.beat + ((inside[0] + inside[1]) / 2) * (b.beat - a.beat), snap) : NaN;
    if (!(cut - note.t >= MIN_NOTE_BEATS && noteEnd(note) - cut >= MIN_NOTE_BEATS)) {
      result.push(note);
      continue;
    }
    changed = true;
    result.push({ ...note, dur: cut - note.t }, { ...note, id: nextId(), t: cut, dur: noteEnd(note) - cut });
  }
  return changed ? withNotes(score, result) : score;
}

/** Joins selected notes of one pitch that touch or overlap into the first of them; the notes
 * that took others in become the selection. */
export function glueSelection(score: EditorScore): EditorScore {
  const byPitch = new Map<number, EditorNote[]>();
  for (const note of selected(score, score.selection)) {
    byPitch.set(note.pitch, [...(byPitch.get(note.pitch) ?? []), note]);
  }
  const removed = new Set<NoteId>();
  const merged = new Map<NoteId, EditorNote>();
  for (const notes of byPitch.values()) {
    let current = notes[0];
    for (const note of notes.slice(1)) {
      if (note.t <= noteEnd(current) + GLUE_TOLERANCE_BEATS) {
        current = { ...current, dur: Math.max(noteEnd(current), noteEnd(note)) - current.t };
        merged.set(current.id, current);
        removed.add(note.id);
      } else {
        current = note;
      }
    }
  }
  if (merged.size === 0) return score;
  const notes = score.notes.filter((n) => !removed.has(n.id)).map((n) => merged.get(n.id) ?? n);
  return withNotes(score, notes, new Set(merged.keys()));
}

/** Every selected note, or every note without a selection, onto the grid: start snapped, length
 * the snapped end minus the snapped start, at least one grid step. */
export function quantizeNotes(score: EditorScore, gridBeats: number): EditorScore {
  const snap = { grid: gridBeats };
  const ids = score.selection.size > 0 ? score.selection : new Set(score.notes.map((n) => n.id));
  return replaceNotes(score, ids, (n) => {
    const t = snapTime(n.t, snap);
    return { ...n, t, dur: Math.max(gridBeats, snapTime(noteEnd(n), snap) - t) };
  });
}

export function deleteNotes(score: EditorScore, ids: ReadonlySet<NoteId>): EditorScore {
  if (!score.notes.some((n) => ids.has(n.id))) return score;
  return withNotes(
    score,
    score.notes.filter((n) => !ids.has(n.id)),
  );
}

export type ArrowKey = 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown';

/** An arrow key on the selection: a grid step (four with Shift) or a semitone (an octave with
 * Shift). With snapping on, a time step lands the selection's first start on the grid. */
export function arrowStep(
  score: EditorScore,
  key: ArrowKey,
  isShift: boolean,
  gridBeats: number,
  isSnapOn: boolean,
): EditorScore {
  const notes = selected(score, score.selection);
  if (notes.length === 0) return score;
  if (key === 'ArrowUp' || key === 'ArrowDown') {
    const semitones = (isShift ? 12 : 1) * (key === 'ArrowUp' ? 1 : -1);
    return moveNotes(score, score.selection, 0, semitones);
  }
  let dt = (isShift ? 4 : 1) * gridBeats * (key === 'ArrowRight' ? 1 : -1);
  if (isSnapOn) {
    const first = Math.min(...notes.map((n) => n.t));
    dt = Math.round((first + dt) / gridBeats) * gridBeats - first;
  }
  return moveNotes(score, score.selection, dt, 0);
}
