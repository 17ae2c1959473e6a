// Whether the score holds work that is not stored: judged against the content last saved or
// loaded, so undoing back to it reads as saved again and selecting never counts as a change.
import { contentDiffers } from './history';
import { emptyScore, type EditorScore } from './score';

export interface SaveState {
  /** Content last saved or loaded; null when nothing on record matches (an import). */
  readonly baseline: EditorScore | null;
  /** True once the score was saved or loaded from a local score. */
  readonly isStored: boolean;
  /** Time of the last save or of the stored score's last update, ms since the epoch. */
  readonly savedAtMs: number | null;
}

/** A new page: nothing to lose until something is drawn, but never saved. */
export const newScoreState: SaveState = { baseline: emptyScore, isStored: false, savedAtMs: null };

/** After an import: unsaved whatever is done to it. */
export const importedState: SaveState = { baseline: null, isStored: false, savedAtMs: null };

/** After a save, or after loading a stored score (with its record's update time). */
export function storedState(score: EditorScore, savedAtMs: number | null): SaveState {
  return { baseline: score, isStored: true, savedAtMs };
}

export function isChanged(state: SaveState, score: EditorScore): boolean {
  return state.baseline === null || contentDiffers(state.baseline, score, false);
}
