// Undo and redo over whole snapshots of the score. Notes are immutable, so a snapshot is an
// array of references: a hundred snapshots of a long score cost little memory.
import type { EditorScore } from './score';

export interface History {
  readonly undo: readonly EditorScore[];
  readonly redo: readonly EditorScore[];
}

export const UNDO_LIMIT = 100;
export const emptyHistory: History = { undo: [], redo: [] };

function sameSet<T>(a: ReadonlySet<T>, b: ReadonlySet<T>): boolean {
  if (a.size !== b.size) return false;
  for (const item of a) if (!b.has(item)) return false;
  return true;
}

/** Whether the notes, tempo and title differ, ignoring the selection. With `compareIds` a note
 * replaced by an equal one under a new id counts as a difference. */
export function contentDiffers(a: EditorScore, b: EditorScore, compareIds = true): boolean {
  if (a.bpm !== b.bpm || a.title !== b.title || a.notes.length !== b.notes.length) return true;
  return a.notes.some((note, i) => {
    const other = b.notes[i];
    if (note === other) return false;
    return (
      (compareIds && note.id !== other.id) ||
      note.t !== other.t ||
      note.dur !== other.dur ||
      note.pitch !== other.pitch ||
      note.velocity !== other.velocity
    );
  });
}

export function snapshotsDiffer(a: EditorScore, b: EditorScore): boolean {
  return contentDiffers(a, b) || !sameSet(a.selection, b.selection);
}

/** Records the step from `before` to `after`: nothing when they are equal, else `before` goes on
 * the undo stack (the oldest falls off past 100) and the redo stack is cleared. A drag commits
 * once, from the score at its start to the score at its end. */
export function commit(history: History, before: EditorScore, after: EditorScore): History {
  if (!snapshotsDiffer(before, after)) return history;
  const undo = [...history.undo, before];
  return { undo: undo.length > UNDO_LIMIT ? undo.slice(undo.length - UNDO_LIMIT) : undo, redo: [] };
}

/** The score one step back and the history after it, or null when there is nothing to undo. */
export function undo(history: History, current: EditorScore): { history: History; score: EditorScore } | null {
  const score = history.undo.at(-1);
  if (!score) return null;
  return { history: { undo: history.undo.slice(0, -1), redo: [...history.redo, current] }, score };
}

export function redo(history: History, current: EditorScore): { history: History; score: EditorScore } | null {
  const score = history.redo.at(-1);
  if (!score) return null;
  return { history: { undo: [...history.undo, current], redo: history.redo.slice(0, -1) }, score };
}
