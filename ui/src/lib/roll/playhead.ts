// The play position: a line down the ruler and the roll, and a tick in the overview.
import { overviewX, type RollLayout, type RollView, xOfTime } from '../../core/rollGeometry';

export interface PlayheadLook {
  readonly colour: string;
  readonly widthPx: number;
}

export function drawPlayhead(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  time: number,
  lengthTime: number,
  look: PlayheadLook,
): void {
  const { keyColumnPx, overviewPx, rulerPx } = layout;
  ctx.fillStyle = look.colour;
  const x = keyColumnPx + xOfTime(view, time);
  if (x >= keyColumnPx && x <= keyColumnPx + view.widthPx)
    ctx.fillRect(Math.round(x), overviewPx, look.widthPx, rulerPx + view.heightPx);
  ctx.fillRect(Math.round(keyColumnPx + overviewX(view, time, lengthTime)), 0, 1, overviewPx);
}
