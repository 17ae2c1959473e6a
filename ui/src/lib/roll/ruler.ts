// The ruler above the roll: a tick at every bar, numbered from 1.
import { type RollLayout, type RollView, timeAtX, xOfTime } from '../../core/rollGeometry';
import { BEATS_PER_BAR } from '../../core/snap';

export interface RulerLook {
  readonly background: string | null;
  readonly colour: string;
  readonly font: string;
  /** Ticks reach from this far below the ruler's top to its bottom. */
  readonly tickTopPx: number;
  /** Bars narrower than this are numbered every other bar; 0 numbers every bar. */
  readonly thinBarPx: number;
}

export function drawRuler(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  timePerBeat: number,
  look: RulerLook,
): void {
  const { keyColumnPx, overviewPx, rulerPx } = layout;
  if (look.background) {
    ctx.fillStyle = look.background;
    ctx.fillRect(0, overviewPx, keyColumnPx + view.widthPx, rulerPx);
  }
  ctx.fillStyle = look.colour;
  ctx.font = look.font;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  const barTime = BEATS_PER_BAR * timePerBeat;
  const numberEvery = view.pxPerTime * barTime < look.thinBarPx ? 2 : 1;
  const last = timeAtX(view, view.widthPx);
  for (let bar = Math.max(0, Math.floor(view.leftTime / barTime)); bar * barTime <= last; bar++) {
    const x = keyColumnPx + xOfTime(view, bar * barTime);
    if (x < keyColumnPx) continue;
    ctx.fillRect(Math.round(x), overviewPx + look.tickTopPx, 1, rulerPx - look.tickTopPx);
    if (bar % numberEvery === 0) ctx.fillText(String(bar + 1), x + 3, overviewPx + rulerPx / 2);
  }
}
