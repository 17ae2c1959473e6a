// The editor page's state in one store: the score with its history, what is saved, the chrome
// choices, the transport and the open dialog. Edits go through `applyEdit` so that history,
// the changed flag and the sound follow every change the same way.
import {
  type EditorChromePrefs,
  CHROME_PREFS_KEY,
  parseChromePrefs,
  serialiseChromePrefs,
} from '../../core/chromePrefs';
import { commit, emptyHistory, type History, redo, undo } from '../../core/history';
import { createNoteIdSource } from '../../core/note';
import { isChanged, newScoreState, type SaveState } from '../../core/saveState';
import { type EditorScore, emptyScore } from '../../core/score';
import { DEFAULT_GRID, type GridDivision, gridBeats } from '../../core/snap';
import { stoppedTransport, type Transport } from '../../core/transport';
import { createStore } from '../../lib/store';
import { readKey, writeKey } from '../../lib/storage';

export type EditorDialog = 'save' | 'firstSave' | 'close' | 'settings' | 'help' | 'import' | null;

export interface EditorState {
  score: EditorScore;
  history: History;
  save: SaveState;
  isSaving: boolean;
  /** The local score this page writes to: set once one has loaded or been saved. */
  boundId: string | null;
  prefs: EditorChromePrefs;
  grid: GridDivision;
  cueBeat: number;
  transport: Transport;
  /** Length of the last drawn or resized note, in beats. */
  lastLengthBeats: number;
  dialog: EditorDialog;
  /** A pointer gesture is running: history keys wait for its end. */
  isGestureRunning: boolean;
  /** The local id the main window asked for; sent back once the page closes. */
  replaceId: string | null;
}

export const nextNoteId = createNoteIdSource();

export const editorStore = createStore<EditorState>({
  score: emptyScore,
  history: emptyHistory,
  save: newScoreState,
  isSaving: false,
  boundId: null,
  prefs: parseChromePrefs(readKey(CHROME_PREFS_KEY)),
  grid: DEFAULT_GRID,
  cueBeat: 0,
  transport: stoppedTransport(emptyScore.bpm, 0),
  lastLengthBeats: gridBeats(DEFAULT_GRID),
  dialog: null,
  isGestureRunning: false,
  replaceId: null,
});

export function patch(change: Partial<EditorState>): void {
  editorStore.set((state) => ({ ...state, ...change }));
}

export function setPrefs(change: Partial<EditorChromePrefs>): void {
  const prefs = { ...editorStore.get().prefs, ...change };
  writeKey(CHROME_PREFS_KEY, serialiseChromePrefs(prefs));
  patch({ prefs });
}

export function isScoreChanged(state: EditorState = editorStore.get()): boolean {
  return isChanged(state.save, state.score);
}

/** One committed step from the current score to `next`; ignored while a pointer gesture holds
 * the score, which commits once when it ends. */
export function applyEdit(next: EditorScore): void {
  editorStore.set((state) =>
    next === state.score || state.isGestureRunning
      ? state
      : { ...state, score: next, history: commit(state.history, state.score, next) },
  );
}

/** A drag's step: shown at once, committed when the drag ends. */
export function showDragStep(next: EditorScore): void {
  patch({ score: next });
}

export function commitDrag(before: EditorScore): void {
  editorStore.set((state) => ({
    ...state,
    history: commit(state.history, before, state.score),
    isGestureRunning: false,
  }));
}

/** A cancelled drag: the score as it was before it, and no step in the history. */
export function cancelDrag(before: EditorScore): void {
  patch({ score: before, isGestureRunning: false });
}

export function undoStep(): void {
  const state = editorStore.get();
  if (state.isGestureRunning) return;
  const step = undo(state.history, state.score);
  if (step) patch(step);
}

export function redoStep(): void {
  const state = editorStore.get();
  if (state.isGestureRunning) return;
  const step = redo(state.history, state.score);
  if (step) patch(step);
}

/** A new score in place of the old one (a load or an import): history cleared, cue at 0. */
export function replaceScore(score: EditorScore, save: SaveState, boundId: string | null): void {
  patch({
    score,
    history: emptyHistory,
    save,
    boundId,
    cueBeat: 0,
    transport: stoppedTransport(score.bpm, 0),
  });
}
