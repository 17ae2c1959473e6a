// The roll's geometry: scales, the pitch window, pixel ↔ beat/pitch conversions, zoom around
// the pointer and the grid spacing. Rows are continuous pitch values: row p spans p..p+1, higher
// pitches drawn higher up.
import type { Instrument } from './instruments';
import type { EditorNote } from './note';
import { BEATS_PER_BAR } from './snap';

export const KEY_COLUMN_PX = 58;
export const BLACK_KEY_PX = Math.round(KEY_COLUMN_PX * 0.62);
export const OVERVIEW_PX = 26;
export const RULER_PX = 20;
export const PX_PER_BEAT = { initial: 40, min: 16, max: 420 } as const;
export const ROW_PX = { initial: 18, min: 4, max: 160 } as const;
export const TIME_ZOOM_STEP = 1.15;
export const ROW_ZOOM_STEP = 1.08;
const EDGE_ZONE_PX = 36;

export interface PitchWindow {
  /** Lowest and highest pitch shown, inclusive. */
  readonly low: number;
  readonly high: number;
}

export interface Viewport {
  /** Beat at the roll's left edge. */
  readonly leftBeat: number;
  /** Pitch value at the roll's top edge (the top of row `high` is high + 1). */
  readonly topPitch: number;
  readonly pxPerBeat: number;
  readonly rowPx: number;
  /** Size of the roll (without key column, overview and ruler). */
  readonly widthPx: number;
  readonly heightPx: number;
  readonly window: PitchWindow;
}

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
export function refit(view: Viewport, window: PitchWindow): Viewport {
  return { ...view, window, topPitch: clampTop(view.topPitch, window, view.rowPx, view.heightPx) };
}

export function scrolled(view: Viewport, dxPx: number, dyPx: number): Viewport {
  return {
    ...view,
    leftBeat: Math.max(0, view.leftBeat + dxPx / view.pxPerBeat),
    topPitch: clampTop(view.topPitch - dyPx / view.rowPx, view.window, view.rowPx, view.heightPx),
  };
}

export function beatAtX(view: Viewport, xPx: number): number {
  return view.leftBeat + xPx / view.pxPerBeat;
}

export function xOfBeat(view: Viewport, beat: number): number {
  return (beat - view.leftBeat) * view.pxPerBeat;
}

/** Continuous pitch value at a height of the roll. */
export function pitchAtY(view: Viewport, yPx: number): number {
  return view.topPitch - yPx / view.rowPx;
}

/** The pitch of the row at a height of the roll: a row's top edge belongs to it. */
export function rowAtY(view: Viewport, yPx: number): number {
  return Math.ceil(pitchAtY(view, yPx)) - 1;
}

/** Top of the row of a pitch. */
export function yOfPitch(view: Viewport, pitch: number): number {
  return (view.topPitch - (pitch + 1)) * view.rowPx;
}

/** Horizontal zoom by `steps` wheel steps (positive zooms in) keeping the beat under `xPx`. */
export function zoomTime(view: Viewport, steps: number, xPx: number): Viewport {
  const pxPerBeat = clamp(view.pxPerBeat * TIME_ZOOM_STEP ** steps, PX_PER_BEAT.min, PX_PER_BEAT.max);
  const anchor = beatAtX(view, xPx);
  return { ...view, pxPerBeat, leftBeat: Math.max(0, anchor - xPx / pxPerBeat) };
}

/** Row zoom by `steps` wheel steps keeping the pitch under `yPx`. */
export function zoomRows(view: Viewport, steps: number, yPx: number): Viewport {
  return withRowPx(view, view.rowPx * ROW_ZOOM_STEP ** steps, pitchAtY(view, yPx), yPx);
}

function withRowPx(view: Viewport, rowPx: number, anchorPitch: number, yPx: number): Viewport {
  const clampedRow = clamp(rowPx, ROW_PX.min, ROW_PX.max);
  const topPitch = clampTop(anchorPitch + yPx / clampedRow, view.window, clampedRow, view.heightPx);
  return { ...view, rowPx: clampedRow, topPitch };
}

/** Rows zoomed so the span of pitches `a`..`b` fills the roll; a span of one pitch shows the
 * whole pitch window again. */
export function zoomToPitches(view: Viewport, a: number, b: number): Viewport {
  const [low, high] = a === b ? [view.window.low, view.window.high] : [Math.min(a, b), Math.max(a, b)];
  return withRowPx(view, view.heightPx / (high - low + 1), high + 1, 0);
}

/** Spacing of the grid lines in beats: quarter beats when a beat is at least 36 px wide, beats
 * when at least 14 px, else bars. */
export function gridLineBeats(pxPerBeat: number): number {
  if (pxPerBeat >= 36) return 0.25;
  if (pxPerBeat >= 14) return 1;
  return BEATS_PER_BAR;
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

export const COVERED_OPACITY_FACTOR = 0.38;
