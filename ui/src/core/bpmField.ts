// The "BPM" field: typed entries and wheel steps on the digit under the pointer.

export const MIN_BPM = 40;
export const MAX_BPM = 240;
/** Wheel movement per step, in pixels; a line of a line-mode wheel counts 32, a page 800. */
const PX_PER_STEP = 48;
const PX_PER_LINE = 32;
const PX_PER_PAGE = 800;

/** The tempo an entry sets: a number within 40..240, rounded; null restores the field. */
export function parseBpmEntry(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value < MIN_BPM || value > MAX_BPM) return null;
  return Math.round(value);
}

/** The unit of the digit at a character index of the field's text: 1, 10 or 100 counted from
 * the last digit (past the text counts as the last digit). */
export function digitUnitAt(text: string, charIndex: number): number {
  const digits = text.trim().length;
  const fromRight = Math.max(0, digits - 1 - Math.max(0, charIndex));
  return 10 ** Math.min(2, fromRight);
}

/** The character index under the pointer in a field whose text is centred: `pointerPx` from the
 * field's left inner edge, the text `textPx` wide in a box `boxPx` wide. Left of the text counts
 * as the first character, right of it as the last. */
export function centredCharIndexAt(pointerPx: number, boxPx: number, textPx: number, length: number): number {
  if (length <= 0 || textPx <= 0) return 0;
  const index = Math.floor((pointerPx - (boxPx - textPx) / 2) / (textPx / length));
  return Math.min(length - 1, Math.max(0, index));
}

/** A wheel event's movement in pixels (WheelEvent.deltaMode 0 pixels, 1 lines, 2 pages). */
export function wheelPixels(deltaY: number, deltaMode: number): number {
  if (deltaMode === 1) return deltaY * PX_PER_LINE;
  if (deltaMode === 2) return deltaY * PX_PER_PAGE;
  return deltaY;
}

/** Applies wheel movement to the tempo: one unit per 48 accumulated pixels, up (negative
 * deltaY) adds. Returns the new tempo, clamped to 40..240, and the movement left over. */
export function wheelBpm(bpm: number, unit: number, accumulatedPx: number): { bpm: number; restPx: number } {
  const steps = Math.trunc(accumulatedPx / PX_PER_STEP);
  const next = Math.min(MAX_BPM, Math.max(MIN_BPM, Math.round(bpm) - steps * unit));
  return { bpm: next, restPx: accumulatedPx - steps * PX_PER_STEP };
}
