// The editor's roll: its sizes and scales, the pitch window, scrolling and zoom around the
// pointer, over the roll geometry the score view shares. Time is in beats.
import type { Instrument } from './instruments';
import type { EditorNote } from './note';
import { type PitchWindow, pitchAtY, type RollLayout, type RollView, timeAtX } from './rollGeometry';

export const EDITOR_LAYOUT: RollLayout = { keyColumnPx: 58, overviewPx: 26, rulerPx: 20 };
export const BLACK_KEY_PX = Math.round(EDITOR_LAYOUT.keyColumnPx * 0.62);
export const PX_PER_BEAT = { initial: 40, min: 16, max: 420 } as const;
export const ROW_PX = { initial: 18, min: 4, max: 160 } as const;
export const TIME_ZOOM_STEP = 1.15;
export const ROW_ZOOM_STEP = 1.08;
const EDGE_ZONE_PX = 36;

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** From 2 below the lower of the instrument's bottom and the lowest note (at most 48) to 2 above
 * the highest note or the instrument's top, within 0..127; 48 to the top without notes. */
export function pitchWindow(instrument: Instrument, notes: readonly EditorNote[]): PitchWindow {
  if (notes.length === 0) return { low: 48, high: instrument.high };
  let lowest = 127;
  let highest = 0;
  for (const note of notes) {
    lowest = Math.min(lowest, note.pitch);
    highest = Math.max(highest, note.pitch);
  }
  return {
    low: clamp(Math.min(48, Math.min(instrument.low, lowest) - 2), 0, 127),
    high: clamp(Math.max(instrument.high, highest + 2), 0, 127),
  };
}

/** The top pitch kept inside the window; a window shorter than the roll shows from its top. */
function clampTop(topPitch: number, window: PitchWindow, rowPx: number, heightPx: number): number {
  const highest = window.high + 1;
  const lowest = Math.min(highest, window.low + heightPx / rowPx);
  return clamp(topPitch, lowest, highest);
}

/** The view with a new pitch window, keeping the visible rows where they are. */
export function refit(view: RollView, window: PitchWindow): RollView {
  return { ...view, window, topPitch: clampTop(view.topPitch, window, view.rowPx, view.heightPx) };
}

export function scrolled(view: RollView, dxPx: number, dyPx: number): RollView {
  return {
    ...view,
    leftTime: Math.max(0, view.leftTime + dxPx / view.pxPerTime),
    topPitch: clampTop(view.topPitch - dyPx / view.rowPx, view.window, view.rowPx, view.heightPx),
  };
}

/** Horizontal zoom by `steps` wheel steps (positive zooms in) keeping the beat under `xPx`. */
export function zoomTime(view: RollView, steps: number, xPx: number): RollView {
  const pxPerTime = clamp(view.pxPerTime * TIME_ZOOM_STEP ** steps, PX_PER_BEAT.min, PX_PER_BEAT.max);
  const anchor = timeAtX(view, xPx);
  return { ...view, pxPerTime, leftTime: Math.max(0, anchor - xPx / pxPerTime) };
}

/** Row zoom by `steps` wheel steps keeping the pitch under `yPx`. */
export function zoomRows(view: RollView, steps: number, yPx: number): RollView {
  return withRowPx(view, view.rowPx * ROW_ZOOM_STEP ** steps, pitchAtY(view, yPx), yPx);
}

function withRowPx(view: RollView, rowPx: number, anchorPitch: number, yPx: number): RollView {
  const clampedRow = clamp(rowPx, ROW_PX.min, ROW_PX.max);
  const topPitch = clampTop(anchorPitch + yPx / clampedRow, view.window, clampedRow, view.heightPx);
  return { ...view, rowPx: clampedRow, topPitch };
}

/** Rows zoomed so the span of pitches `a`..`b` fills the roll; a span of one pitch shows the
 * whole pitch window again. */
export function zoomToPitches(view: RollView, a: number, b: number): RollView {
  const [low, high] = a === b ? [view.window.low, view.window.high] : [Math.min(a, b), Math.max(a, b)];
  return withRowPx(view, view.heightPx / (high - low + 1), high + 1, 0);
}

/** Pixels to scroll this frame while dragging near the roll's top (negative) or bottom edge:
 * 2 + 20 × depth into the 36 px zone / 36. */
export function edgeScrollPx(yPx: number, heightPx: number): number {
  const depth = (inside: number) => Math.min(EDGE_ZONE_PX, EDGE_ZONE_PX - inside) / EDGE_ZONE_PX;
  if (yPx < EDGE_ZONE_PX) return -(2 + 20 * depth(Math.max(0, yPx)));
  if (yPx > heightPx - EDGE_ZONE_PX) return 2 + 20 * depth(Math.max(0, heightPx - yPx));
  return 0;
}

/** Opacity of a note in the roll. */
export function noteOpacity(velocity: number): number {
  return 0.72 + 0.28 * Math.min(1, velocity / 127);
}

export function overviewOpacity(isSelected: boolean): number {
  return isSelected ? 0.95 : 0.55;
}
