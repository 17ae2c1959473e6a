// Ctrl and the right button mark a span of rows; the release zooms the rows to it.
import { rowAtY } from '../../../core/rollGeometry';
import { zoomToPitches } from '../../../core/viewport';
import { type RollContext, type RollGesture, type RollPointer, rowAt } from './roll';

export function pitchZoomGesture(ctx: RollContext, press: RollPointer): RollGesture {
  const from = rowAt(ctx, press);
  let to = from;
  return {
    autoScroll: true,
    move: (pointer) => (to = rowAt(ctx, pointer)),
    end: () => ctx.setView(zoomToPitches(ctx.view(), from, to)),
    cancel: () => undefined,
    marks() {
      const view = ctx.view();
      const top = Math.min(rowAtY(view, 0), Math.max(from, to));
      const y = (view.topPitch - (top + 1)) * view.rowPx;
      return { box: { x: 0, y, width: view.widthPx, height: (Math.abs(from - to) + 1) * view.rowPx }, sliceLine: null };
    },
  };
}
