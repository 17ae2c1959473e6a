// The key column left of the roll: which keys are black, what each key is labelled, and which
// pitch a press plays.
import type { NoteNameStyle } from './chromePrefs';
import { isBlackKey, noteName, scaleName } from './noteNames';
import { pitchAtY, type RollView, rowAtY } from './rollGeometry';
import { BLACK_KEY_PX } from './viewport';

const MIN_LABEL_ROW_PX = 14;

export interface KeyLabels {
  left?: string;
  right?: string;
}

/** Labels of a key: only white keys at least 14 px high have any. Without note names the C keys
 * read "C4" at the right; with them the C keys read so at the left and every white key shows its
 * degree or syllable at the right. */
export function keyLabels(pitch: number, rowPx: number, noteNames: boolean, style: NoteNameStyle): KeyLabels {
  if (isBlackKey(pitch) || rowPx < MIN_LABEL_ROW_PX) return {};
  const cName = pitch % 12 === 0 ? noteName(pitch) : undefined;
  if (!noteNames) return cName ? { right: cName } : {};
  const name = scaleName(pitch, style);
  return cName ? { left: cName, right: name } : { right: name };
}

/** The pitch a press on the key column plays: a black key's right part belongs to the white key
 * above or below it, by the half of the row that is hit. */
export function keyAt(view: RollView, xPx: number, yPx: number): number {
  const pitch = rowAtY(view, yPx);
  if (!isBlackKey(pitch) || xPx < BLACK_KEY_PX) return pitch;
  return pitchAtY(view, yPx) - pitch > 0.5 ? pitch + 1 : pitch - 1;
}
