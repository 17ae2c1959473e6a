// The score view's layout and the view state that drawing and pointer handling share: time in
// seconds, rows of a fixed height, over the roll geometry the editor shares.
import { type RollLayout, rollTopPx, type RollView } from '../../core/rollGeometry';

export const SCORE_VIEW_LAYOUT: RollLayout = { keyColumnPx: 36, overviewPx: 28, rulerPx: 18 };
export const ROW_PX = 12;
/** Where the moving position is held, as a share of the roll's width. */
export const FOLLOW_SHARE = 0.28;

export interface ViewState {
  /** Size of the whole canvas. */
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
  return Math.max(0, view.widthPx - SCORE_VIEW_LAYOUT.keyColumnPx);
}

export function rollHeight(view: ViewState): number {
  return Math.max(0, view.heightPx - rollTopPx(SCORE_VIEW_LAYOUT));
}

/** The view in the roll geometry's terms. */
export function rollView(view: ViewState): RollView {
  return {
    leftTime: view.scrollSec,
    pxPerTime: view.pxPerSec,
    topPitch: view.topPitch + 1,
    rowPx: ROW_PX,
    widthPx: rollWidth(view),
    heightPx: rollHeight(view),
    window: { low: view.lowPitch, high: view.highPitch },
  };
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
