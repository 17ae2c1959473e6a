// Which notes the roll shows and which one the pointer is on. Only the notes of the visible
// window are drawn and hit-tested: a long score has far more than a frame can draw.
import { type EditorNote, firstStartingAtOrAfter, noteEnd, type NoteId } from './note';
import { pitchAtY, type RollView, rowAtY, timeAtX, xOfTime, yOfPitch } from './rollGeometry';

const RESIZE_EDGE_PX = 8;
const RESIZE_MIN_WIDTH_PX = 14;
const HANDLE_WIDTH_PX = 18;
const HANDLE_HEIGHT_PX = 26;
const HANDLE_GAP_PX = 6;

/** Length of the longest note: how far back a note may start and still reach a window. */
export function longestNote(notes: readonly EditorNote[]): number {
  let longest = 0;
  for (const note of notes) longest = Math.max(longest, note.dur);
  return longest;
}

/** The notes (sorted by start) that overlap beats from..to and pitches low..high. */
export function notesInWindow(
  notes: readonly EditorNote[],
  longest: number,
  fromBeat: number,
  toBeat: number,
  lowPitch: number,
  highPitch: number,
): EditorNote[] {
  const found: EditorNote[] = [];
  const last = firstStartingAtOrAfter(notes, toBeat);
  for (let i = firstStartingAtOrAfter(notes, fromBeat - longest); i < last; i++) {
    const note = notes[i];
    if (noteEnd(note) > fromBeat && note.pitch >= lowPitch && note.pitch <= highPitch) found.push(note);
  }
  return found;
}

/** The notes the roll shows in this view. */
export function visibleNotes(notes: readonly EditorNote[], longest: number, view: RollView): EditorNote[] {
  return notesInWindow(
    notes,
    longest,
    view.leftTime,
    timeAtX(view, view.widthPx),
    Math.floor(pitchAtY(view, view.heightPx)),
    rowAtY(view, 0),
  );
}

export interface NoteHit {
  note: EditorNote;
  /** On the right edge of a wide enough note: a press there drags its length. */
  isResize: boolean;
}

/** The note under a point of the roll, the one drawn last (on top) when several are. */
export function hitNote(visible: readonly EditorNote[], view: RollView, xPx: number, yPx: number): NoteHit | null {
  const beat = timeAtX(view, xPx);
  const pitch = rowAtY(view, yPx);
  for (let i = visible.length - 1; i >= 0; i--) {
    const note = visible[i];
    if (note.pitch !== pitch || beat < note.t || beat >= noteEnd(note)) continue;
    const right = xOfTime(view, noteEnd(note));
    const widthPx = note.dur * view.pxPerTime;
    return { note, isResize: widthPx > RESIZE_MIN_WIDTH_PX && right - xPx <= RESIZE_EDGE_PX };
  }
  return null;
}

const SWEEP_STEP_PX = 2;

/** Ids of the notes the pointer passed over between two points: a fast stroke reports points far
 * apart, and every note on the way between them counts. */
export function notesAlong(
  visible: readonly EditorNote[],
  view: RollView,
  x0: number,
  y0: number,
  x1: number,
  y1: number,
): Set<NoteId> {
  const found = new Set<NoteId>();
  const steps = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / SWEEP_STEP_PX));
  for (let i = 0; i <= steps; i++) {
    const hit = hitNote(visible, view, x0 + ((x1 - x0) * i) / steps, y0 + ((y1 - y0) * i) / steps);
    if (hit) found.add(hit.note.id);
  }
  return found;
}

/** Ids of the notes overlapping a selection box given in beats and pitches (either order). */
export function notesInBox(
  notes: readonly EditorNote[],
  longest: number,
  beatA: number,
  beatB: number,
  pitchA: number,
  pitchB: number,
): NoteId[] {
  const from = Math.min(beatA, beatB);
  const to = Math.max(beatA, beatB);
  const low = Math.floor(Math.min(pitchA, pitchB));
  const high = Math.floor(Math.max(pitchA, pitchB));
  return notesInWindow(notes, longest, from, to, low, high).map((note) => note.id);
}

export interface RectPx {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The stretch handle of a selection of two or more notes: 18 × 26 px, 6 px right of the
 * selection's box, level with its middle. */
export function stretchHandle(selected: readonly EditorNote[], view: RollView): RectPx | null {
  if (selected.length < 2) return null;
  let end = 0;
  let low = 127;
  let high = 0;
  for (const note of selected) {
    end = Math.max(end, noteEnd(note));
    low = Math.min(low, note.pitch);
    high = Math.max(high, note.pitch);
  }
  const top = yOfPitch(view, high);
  const bottom = yOfPitch(view, low) + view.rowPx;
  return {
    x: xOfTime(view, end) + HANDLE_GAP_PX,
    y: (top + bottom) / 2 - HANDLE_HEIGHT_PX / 2,
    width: HANDLE_WIDTH_PX,
    height: HANDLE_HEIGHT_PX,
  };
}

export function isInside(rect: RectPx, xPx: number, yPx: number): boolean {
  return xPx >= rect.x && xPx < rect.x + rect.width && yPx >= rect.y && yPx < rect.y + rect.height;
}
