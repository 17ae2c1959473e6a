// The middle button drags the roll with the pointer. A cancel leaves the view where it got to.
import { pannedView } from '../../../core/rollNavigation';
import type { RollContext, RollGesture, RollPointer } from './roll';

export function panGesture(ctx: RollContext, press: RollPointer): RollGesture {
  let last = press;
  // A release may come before the frame that would have applied the last move.
  const follow = (pointer: RollPointer) => {
    ctx.setView(pannedView(ctx.view(), pointer.x - last.x, pointer.y - last.y));
    last = pointer;
  };
  return { autoScroll: false, move: follow, end: follow, cancel: () => undefined };
}
