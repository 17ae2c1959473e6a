// The piano roll's geometry, one for the score view and the editor: a key column at the left,
// an overview strip and a ruler at the top, and the roll of rows below them. Time runs along x in
// the view's own unit (seconds in the score view, beats in the editor); rows are continuous pitch
// values: row p spans p..p+1, higher pitches drawn higher up.
import { BEATS_PER_BAR } from './snap';

/** Where the parts of a roll lie: each view chooses its own sizes. */
export interface RollLayout {
  readonly keyColumnPx: number;
  readonly overviewPx: number;
  readonly rulerPx: number;
}

export interface PitchWindow {
  /** Lowest and highest pitch shown, inclusive. */
  readonly low: number;
  readonly high: number;
}

export interface RollView {
  /** Time at the roll's left edge, in the view's unit. */
  readonly leftTime: number;
  readonly pxPerTime: number;
  /** Pitch value at the roll's top edge (the top of row `high` is high + 1). */
  readonly topPitch: number;
  readonly rowPx: number;
  /** Size of the roll (without key column, overview and ruler). */
  readonly widthPx: number;
  readonly heightPx: number;
  readonly window: PitchWindow;
}

export type RollArea = 'overview' | 'ruler' | 'keys' | 'roll';

/** Top of the roll below the overview and the ruler. */
export function rollTopPx(layout: RollLayout): number {
  return layout.overviewPx + layout.rulerPx;
}

/** The part of the roll's canvas a point is in. */
export function areaAt(layout: RollLayout, xPx: number, yPx: number): RollArea {
  if (yPx < layout.overviewPx) return 'overview';
  if (yPx < rollTopPx(layout)) return 'ruler';
  return xPx < layout.keyColumnPx ? 'keys' : 'roll';
}

export function timeAtX(view: RollView, xPx: number): number {
  return view.leftTime + xPx / view.pxPerTime;
}

export function xOfTime(view: RollView, time: number): number {
  return (time - view.leftTime) * view.pxPerTime;
}

/** Time at the roll's right edge. */
export function rightTime(view: RollView): number {
  return timeAtX(view, view.widthPx);
}

/** Continuous pitch value at a height of the roll. */
export function pitchAtY(view: RollView, yPx: number): number {
  return view.topPitch - yPx / view.rowPx;
}

/** The pitch of the row at a height of the roll: a row's top edge belongs to it. */
export function rowAtY(view: RollView, yPx: number): number {
  return Math.ceil(pitchAtY(view, yPx)) - 1;
}

/** Top of the row of a pitch. */
export function yOfPitch(view: RollView, pitch: number): number {
  return (view.topPitch - (pitch + 1)) * view.rowPx;
}

/** The rows in sight, top to bottom, none below `lowest`. */
export function rowsInSight(view: RollView, lowest: number): { top: number; bottom: number } {
  return { top: rowAtY(view, 0), bottom: Math.max(lowest, Math.floor(pitchAtY(view, view.heightPx))) };
}

/** Spacing of the grid lines in beats: quarter beats when a beat is at least 36 px wide, beats
 * when at least 14 px, else bars. */
export function gridLineBeats(pxPerBeat: number): number {
  if (pxPerBeat >= 36) return 0.25;
  if (pxPerBeat >= 14) return 1;
  return BEATS_PER_BAR;
}

/** The overview strip shows `lengthTime` across the roll's width: where a time lies in it, from
 * the roll's left edge. */
export function overviewX(view: RollView, time: number, lengthTime: number): number {
  return (time / lengthTime) * view.widthPx;
}
