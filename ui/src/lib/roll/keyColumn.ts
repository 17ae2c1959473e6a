// The key column left of the roll: a key per row, drawn as a piano key or as a plain row, with
// its labels.
import { rollTopPx, rowsInSight, type RollLayout, type RollView, yOfPitch } from '../../core/rollGeometry';
import type { Fill } from './rows';

export interface KeyLabel {
  readonly text: string;
  readonly colour: string;
  readonly align: 'left' | 'right';
}

export interface Key {
  /** The whole row of the column, or null. */
  readonly white: string | null;
  /** The black key's part from the left edge, or null. */
  readonly black: string | null;
  readonly labels: readonly KeyLabel[];
  /** A band across the whole roll at this row, under the labels. */
  readonly highlight: Fill | null;
}

export interface KeyColumnLook {
  /** Fills the column below the ruler first, or null. */
  readonly background: string | null;
  readonly blackKeyPx: number;
  /** A half-pixel line at the bottom of every key, or null. */
  readonly keyLine: string | null;
  /** A line down the column's right edge, or null. */
  readonly edge: string | null;
  readonly font: string;
  readonly lowestRow: number;
  key(pitch: number): Key;
}

const LABEL_INSET_PX = { left: 3, right: 4 };

export function drawKeyColumn(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  layout: RollLayout,
  look: KeyColumnLook,
): void {
  const top = rollTopPx(layout);
  const width = layout.keyColumnPx;
  if (look.background) {
    ctx.fillStyle = look.background;
    ctx.fillRect(0, top, width, view.heightPx);
  }
  ctx.font = look.font;
  ctx.textBaseline = 'middle';
  const { top: first, bottom } = rowsInSight(view, look.lowestRow);
  for (let pitch = first; pitch >= bottom; pitch--) {
    const y = top + yOfPitch(view, pitch);
    const key = look.key(pitch);
    if (key.white) {
      ctx.fillStyle = key.white;
      ctx.fillRect(0, y, width, view.rowPx);
    }
    if (key.black) {
      ctx.fillStyle = key.black;
      ctx.fillRect(0, y, look.blackKeyPx, view.rowPx);
    }
    if (look.keyLine) {
      ctx.fillStyle = look.keyLine;
      ctx.fillRect(0, y + view.rowPx - 0.5, width, 0.5);
    }
    if (key.highlight) {
      ctx.globalAlpha = key.highlight.alpha;
      ctx.fillStyle = key.highlight.colour;
      ctx.fillRect(0, y, width + view.widthPx, view.rowPx);
      ctx.globalAlpha = 1;
    }
    for (const label of key.labels) {
      ctx.fillStyle = label.colour;
      ctx.textAlign = label.align;
      ctx.fillText(
        label.text,
        label.align === 'left' ? LABEL_INSET_PX.left : width - LABEL_INSET_PX.right,
        y + view.rowPx / 2,
      );
    }
  }
  if (look.edge) {
    ctx.fillStyle = look.edge;
    ctx.fillRect(width - 1, top, 1, view.heightPx);
  }
}
