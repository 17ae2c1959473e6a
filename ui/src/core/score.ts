// The score being edited: sorted notes, tempo, title and selection, and the conversions between
// the editor's beats and the seconds of the MIDI exchange.
import { type EditorNote, noteEnd, normaliseNote, type NoteId, sortNotes } from './note';

export interface EditorScore {
  readonly notes: readonly EditorNote[];
  /** Beats per minute, > 0. */
  readonly bpm: number;
  readonly title: string;
  readonly selection: ReadonlySet<NoteId>;
}

/** A note as the MIDI exchange gives and takes it: times in seconds. */
export interface SecondsNote {
  t: number;
  dur: number;
  pitch: number;
  velocity: number;
}

export const DEFAULT_BPM = 120;
const MIN_VIEW_BEATS = 32;
const VIEW_TAIL_BEATS = 8;

export const emptyScore: EditorScore = { notes: [], bpm: DEFAULT_BPM, title: '', selection: new Set() };

/** Seconds per beat; 120 bpm stands in for a tempo that is not positive. */
export function beatSeconds(bpm: number): number {
  return 60 / (Number.isFinite(bpm) && bpm > 0 ? bpm : DEFAULT_BPM);
}

/** End of the last note in beats, 0 without notes. */
export function contentEnd(notes: readonly EditorNote[]): number {
  let end = 0;
  for (const note of notes) end = Math.max(end, noteEnd(note));
  return end;
}

/** Length of the score for the view, in beats. */
export function viewLength(notes: readonly EditorNote[]): number {
  return Math.max(MIN_VIEW_BEATS, contentEnd(notes) + VIEW_TAIL_BEATS);
}

/** The score with these notes (sorted) and the selection pruned to them. */
export function withNotes(score: EditorScore, notes: readonly EditorNote[], selection = score.selection): EditorScore {
  const sorted = sortNotes(notes);
  const ids = new Set(sorted.map((note) => note.id));
  const kept = new Set([...selection].filter((id) => ids.has(id)));
  return { ...score, notes: sorted, selection: kept };
}

export function withSelection(score: EditorScore, selection: Iterable<NoteId>): EditorScore {
  return withNotes(score, score.notes, new Set(selection));
}

/** Only a finite tempo above 0 is taken; anything else leaves the score as it is. */
export function withBpm(score: EditorScore, bpm: number): EditorScore {
  return Number.isFinite(bpm) && bpm > 0 ? { ...score, bpm } : score;
}

/** Notes in seconds (an import or a stored score) as editor notes in beats, with ids from the
 * page's one id source. */
export function notesFromSeconds(notes: readonly SecondsNote[], bpm: number, nextId: () => NoteId): EditorNote[] {
  const beat = beatSeconds(bpm);
  return sortNotes(
    notes.map((note) =>
      normaliseNote(nextId(), { t: note.t / beat, dur: note.dur / beat, pitch: note.pitch, velocity: note.velocity }),
    ),
  );
}

/** Editor notes as the export takes them, in seconds. */
export function notesToSeconds(notes: readonly EditorNote[], bpm: number): SecondsNote[] {
  const beat = beatSeconds(bpm);
  return notes.map((note) => ({ t: note.t * beat, dur: note.dur * beat, pitch: note.pitch, velocity: note.velocity }));
}
