// How the player moves around the roll: the wheel with its modifiers, the middle-button pan and
// the overview strip. Each answer is a new view; the roll only feeds in the events.
import { wheelPixels } from './bpmField';
import type { RollView } from './rollGeometry';
import { scrolled, zoomRows, zoomTime } from './viewport';

export interface RollWheel {
  deltaX: number;
  deltaY: number;
  /** WheelEvent.deltaMode: 0 pixels, 1 lines, 2 pages. */
  deltaMode: number;
  /** Ctrl or Meta. */
  isCtrl: boolean;
  isAlt: boolean;
  isShift: boolean;
  /** Over the key column rather than the roll. */
  overKeys: boolean;
  /** Pointer within the roll (the key column lies left of 0). */
  xPx: number;
  yPx: number;
}

/** Ctrl zooms time around the pointer, Alt or the key column zooms rows around it, Shift
 * scrolls sideways, anything else scrolls up and down (and sideways with a sideways wheel).
 * A zoom moves one step per event whatever its size; scrolling follows the wheel's distance. */
export function wheelView(view: RollView, wheel: RollWheel): RollView {
  const dx = wheelPixels(wheel.deltaX, wheel.deltaMode);
  const dy = wheelPixels(wheel.deltaY, wheel.deltaMode);
  const steps = -Math.sign(dy || dx);
  if (wheel.isCtrl) return zoomTime(view, steps, Math.max(0, wheel.xPx));
  if (wheel.isAlt || wheel.overKeys) return zoomRows(view, steps, Math.max(0, wheel.yPx));
  if (wheel.isShift) return scrolled(view, dy || dx, 0);
  return scrolled(view, dx, dy);
}

/** The middle-button drag: the roll moves with the pointer. */
export function pannedView(view: RollView, dxPx: number, dyPx: number): RollView {
  return scrolled(view, -dxPx, -dyPx);
}

/** The overview strip spans the whole score across the roll's width: a press centres the view
 * on the beat under it. */
export function overviewView(view: RollView, xPx: number, lengthBeats: number): RollView {
  const beat = (Math.max(0, xPx) / view.widthPx) * lengthBeats;
  return { ...view, leftTime: Math.max(0, beat - view.widthPx / view.pxPerTime / 2) };
}
