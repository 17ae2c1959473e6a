// The score view's layout and the view state that drawing and pointer handling share.

export const KEY_COLUMN_PX = 36;
export const OVERVIEW_PX = 28;
export const RULER_PX = 18;
export const ROW_PX = 12;
/** Where the moving position is held, as a share of the roll's width. */
export const FOLLOW_SHARE = 0.28;

export interface ViewState {
  widthPx: number;
  heightPx: number;
  pxPerSec: number;
  /** Score seconds at the roll's left edge. */
  scrollSec: number;
  /** Pitch of the roll's top row. */
  topPitch: number;
  /** Rows shown, low and high pitch. */
  lowPitch: number;
  highPitch: number;
  spanSec: number;
}

export function rollWidth(view: ViewState): number {
  return Math.max(0, view.widthPx - KEY_COLUMN_PX);
}

export function rollTop(): number {
  return OVERVIEW_PX + RULER_PX;
}

export function rollHeight(view: ViewState): number {
  return Math.max(0, view.heightPx - rollTop());
}

export function rowY(view: ViewState, pitch: number): number {
  return rollTop() + (view.topPitch - pitch) * ROW_PX;
}

export function pitchAtY(view: ViewState, yPx: number): number {
  return view.topPitch - Math.floor((yPx - rollTop()) / ROW_PX);
}

export function secAtX(view: ViewState, xPx: number): number {
  return view.scrollSec + (xPx - KEY_COLUMN_PX) / view.pxPerSec;
}

export function xOfSec(view: ViewState, sec: number): number {
  return KEY_COLUMN_PX + (sec - view.scrollSec) * view.pxPerSec;
}

/** The top pitch that keeps the roll within the shown rows. */
export function clampTopPitch(view: ViewState, topPitch: number): number {
  const rows = Math.floor(rollHeight(view) / ROW_PX);
  const lowest = Math.min(view.highPitch, view.lowPitch + rows - 1);
  return Math.round(Math.max(lowest, Math.min(view.highPitch, topPitch)));
}

/** The top pitch that centres the rows between `low` and `high`. */
export function centredTopPitch(view: ViewState, low: number, high: number): number {
  const rows = rollHeight(view) / ROW_PX;
  return clampTopPitch(view, Math.round((low + high) / 2 + rows / 2));
}
