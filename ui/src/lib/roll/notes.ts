// The notes in the roll: only those the caller found in sight, clipped to the roll. Style
// changes cost more than rectangles, so they are set only when they change.
import { rollTopPx, type RollLayout, type RollView, xOfTime, yOfPitch } from '../../core/rollGeometry';

/** How much fainter a faded note (a chord's ghost, a part the lead line leaves out) is drawn. */
export const FADED = 0.38;

export interface RollNote {
  readonly t: number;
  readonly dur: number;
  readonly pitch: number;
}

/** How one note is drawn; the painter fills one object per note, kept by the layer. */
export interface NotePaint {
  colour: string;
  alpha: number;
  /** Time spans of the note drawn faded, in order, or null. */
  faded: readonly (readonly [number, number])[] | null;
  outline: string | null;
}

export interface NotesLook {
  /** Rows keep these pixels free above and below each note. */
  readonly insetTopPx: number;
  readonly insetBottomPx: number;
}

export function drawNotes<N extends RollNote>(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  notes: readonly N[],
  look: NotesLook,
  paintOf: (note: N, paint: NotePaint) => void,
): void {
  ctx.save();
  ctx.beginPath();
  ctx.rect(layout.keyColumnPx, rollTopPx(layout), view.widthPx, view.heightPx);
  ctx.clip();
  ctx.translate(layout.keyColumnPx, rollTopPx(layout));
  let style = '';
  let alpha = -1;
  const set = (nextStyle: string, nextAlpha: number) => {
    if (nextStyle !== style) ctx.fillStyle = style = nextStyle;
    if (nextAlpha !== alpha) ctx.globalAlpha = alpha = nextAlpha;
  };
  const paint: NotePaint = { colour: '', alpha: 1, faded: null, outline: null };
  const height = Math.max(2, view.rowPx - look.insetTopPx - look.insetBottomPx);
  for (const note of notes) {
    const x = xOfTime(view, note.t);
    const width = Math.max(2, note.dur * view.pxPerTime - 1);
    const y = yOfPitch(view, note.pitch) + look.insetTopPx;
    if (x + width < 0 || x > view.widthPx || y + height < 0 || y > view.heightPx) continue;
    paintOf(note, paint);
    if (!paint.faded) {
      set(paint.colour, paint.alpha);
      ctx.fillRect(x, y, width, height);
    } else {
      set(paint.colour, paint.alpha * FADED);
      ctx.fillRect(x, y, width, height);
      set(paint.colour, paint.alpha);
      let from = note.t;
      for (const [start, end] of paint.faded) {
        if (start > from) ctx.fillRect(xOfTime(view, from), y, (start - from) * view.pxPerTime, height);
        from = end;
      }
      const noteEnd = note.t + note.dur;
      if (noteEnd > from) ctx.fillRect(xOfTime(view, from), y, (noteEnd - from) * view.pxPerTime, height);
    }
    if (paint.outline) {
      set(style, 1);
      ctx.strokeStyle = paint.outline;
      ctx.lineWidth = 1;
      ctx.strokeRect(x + 0.5, y + 0.5, width - 1, height - 1);
    }
    paint.faded = null;
    paint.outline = null;
  }
  ctx.restore();
}
