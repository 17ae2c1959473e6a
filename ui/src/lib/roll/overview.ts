// The overview strip above the ruler: the whole score in a few pixels' height, and a frame round
// the part the roll shows. The notes are drawn once into their own canvas when they change.
import { overviewX, type PitchWindow, type RollLayout, type RollView, rightTime } from '../../core/rollGeometry';
import type { Fill } from './rows';

export interface OverviewNote {
  readonly t: number;
  readonly dur: number;
  readonly pitch: number;
}

const MARGIN_PX = 2;

/**
 * The notes across `widthPx` × `heightPx`, `lengthTime` wide, rows from `window`. `fillOf` hands
 * out a few fills kept by the caller: the notes of one fill go into one path, as ten thousand
 * separate fills would take several frames' time.
 */
export function drawOverviewNotes<N extends OverviewNote>(
  ctx: CanvasRenderingContext2D,
  notes: readonly N[],
  widthPx: number,
  heightPx: number,
  lengthTime: number,
  window: PitchWindow,
  fillOf: (note: N) => Fill,
): void {
  const scaleX = widthPx / lengthTime;
  const rowPx = (heightPx - 2 * MARGIN_PX) / Math.max(1, window.high - window.low + 1);
  const paths = new Map<Fill, Path2D>();
  for (const note of notes) {
    const fill = fillOf(note);
    let path = paths.get(fill);
    if (!path) paths.set(fill, (path = new Path2D()));
    path.rect(
      note.t * scaleX,
      MARGIN_PX + (window.high - note.pitch) * rowPx,
      Math.max(1, note.dur * scaleX),
      Math.max(1, rowPx),
    );
  }
  for (const [fill, path] of paths) {
    ctx.globalAlpha = fill.alpha;
    ctx.fillStyle = fill.colour;
    ctx.fill(path);
  }
  ctx.globalAlpha = 1;
}

export interface OverviewFrameLook {
  readonly colour: string;
  readonly alpha: number;
  readonly minWidthPx: number;
}

/** The strip's background with the notes' canvas over the roll's width. */
export function drawOverviewStrip(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  background: string,
  notes: CanvasImageSource | null,
): void {
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, layout.keyColumnPx + view.widthPx, layout.overviewPx);
  if (notes) ctx.drawImage(notes, layout.keyColumnPx, 0, view.widthPx, layout.overviewPx);
}

/** The frame round the part of the score the roll shows. */
export function drawOverviewFrame(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  lengthTime: number,
  look: OverviewFrameLook,
): void {
  const x = layout.keyColumnPx + overviewX(view, view.leftTime, lengthTime);
  const shown = overviewX(view, rightTime(view), lengthTime) - overviewX(view, view.leftTime, lengthTime);
  const width = Math.min(Math.max(look.minWidthPx, shown), layout.keyColumnPx + view.widthPx - x);
  ctx.globalAlpha = look.alpha;
  ctx.strokeStyle = look.colour;
  ctx.lineWidth = 1;
  ctx.strokeRect(x + 0.5, 0.5, width - 1, layout.overviewPx - 1);
  ctx.globalAlpha = 1;
}
