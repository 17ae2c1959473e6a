// The roll's rows and grid: shaded rows, a line under each row, and the grid lines of bars,
// beats and quarter beats. Drawn in the canvas's coordinates, the key column at x 0.
import {
  gridLineBeats,
  rollTopPx,
  rowsInSight,
  type RollLayout,
  type RollView,
  timeAtX,
  xOfTime,
  yOfPitch,
} from '../../core/rollGeometry';
import { BEATS_PER_BAR } from '../../core/snap';

export interface Fill {
  readonly colour: string;
  readonly alpha: number;
}

export interface RowsLook {
  /** No row below this one is drawn. */
  readonly lowestRow: number;
  /** The shading of a row across the roll, or null. */
  shade(pitch: number): Fill | null;
  /** A 1 px line at the bottom of every row, or null. */
  readonly rowLine: string | null;
}

export interface GridLook {
  readonly bar: string;
  readonly beat: string;
  readonly quarter: string;
}

export function drawRows(ctx: CanvasRenderingContext2D, view: RollView, layout: RollLayout, look: RowsLook): void {
  const top = rollTopPx(layout);
  const { top: first, bottom } = rowsInSight(view, look.lowestRow);
  for (let pitch = first; pitch >= bottom; pitch--) {
    const y = top + yOfPitch(view, pitch);
    const shade = look.shade(pitch);
    if (shade) {
      ctx.globalAlpha = shade.alpha;
      ctx.fillStyle = shade.colour;
      ctx.fillRect(layout.keyColumnPx, y, view.widthPx, view.rowPx);
      ctx.globalAlpha = 1;
    }
    if (look.rowLine) {
      ctx.fillStyle = look.rowLine;
      ctx.fillRect(layout.keyColumnPx, y + view.rowPx - 1, view.widthPx, 1);
    }
  }
}

/** Lines down the roll, as close as the zoom allows: `timePerBeat` is one beat in the view's
 * time unit. */
export function drawGrid(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  timePerBeat: number,
  look: GridLook,
): void {
  const stepBeats = gridLineBeats(view.pxPerTime * timePerBeat);
  const stepTime = stepBeats * timePerBeat;
  const last = timeAtX(view, view.widthPx);
  for (let index = Math.floor(view.leftTime / stepTime); index * stepTime <= last; index++) {
    const x = layout.keyColumnPx + xOfTime(view, index * stepTime);
    if (x < layout.keyColumnPx) continue;
    const beat = index * stepBeats;
    const isBar = Math.abs(beat / BEATS_PER_BAR - Math.round(beat / BEATS_PER_BAR)) < 1e-9;
    const isBeat = Math.abs(beat - Math.round(beat)) < 1e-9;
    ctx.fillStyle = isBar ? look.bar : isBeat ? look.beat : look.quarter;
    ctx.fillRect(Math.round(x), rollTopPx(layout), 1, view.heightPx);
  }
}
