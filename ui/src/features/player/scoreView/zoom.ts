// Horizontal zoom of the score view: pixels per second, changed around a fixed point.

export const START_PX_PER_SEC = 72;
export const MAX_PX_PER_SEC = 420;
export const ZOOM_STEP = 1.15;

/** Zoom limits: the whole song fits at the lowest, never below 16 px/s; the bounds never invert. */
export function zoomBounds(rollWidthPx: number, spanSec: number): [number, number] {
  const low = Math.max(16, rollWidthPx / Math.max(0.001, spanSec));
  return [Math.min(low, MAX_PX_PER_SEC), MAX_PX_PER_SEC];
}

export function clampZoom(pxPerSec: number, rollWidthPx: number, spanSec: number): number {
  const [low, high] = zoomBounds(rollWidthPx, spanSec);
  return Math.min(high, Math.max(low, pxPerSec));
}

/**
 * One wheel step of zoom around `anchorPx` (from the roll's left edge): the score second under
 * the anchor stays under it. Returns the new scale and scroll (score seconds at the left edge).
 */
export function zoomAround(
  view: { pxPerSec: number; scrollSec: number },
  steps: number,
  anchorPx: number,
  rollWidthPx: number,
  spanSec: number,
): { pxPerSec: number; scrollSec: number } {
  const anchorSec = view.scrollSec + anchorPx / view.pxPerSec;
  const pxPerSec = clampZoom(view.pxPerSec * ZOOM_STEP ** steps, rollWidthPx, spanSec);
  return { pxPerSec, scrollSec: clampScroll(anchorSec - anchorPx / pxPerSec, pxPerSec, rollWidthPx, spanSec) };
}

export function clampScroll(scrollSec: number, pxPerSec: number, rollWidthPx: number, spanSec: number): number {
  return Math.max(0, Math.min(scrollSec, spanSec - rollWidthPx / pxPerSec));
}
