// A press on the overview strip centres the roll on the beat under it, and the roll follows the
// pointer. A cancel leaves the view where it got to.
import { overviewView } from '../../../core/rollNavigation';
import { viewLength } from '../../../core/score';
import { editorStore } from '../editorState';
import { type RollContext, type RollGesture, type RollPointer, rollX } from './roll';

export function overviewGesture(ctx: RollContext, press: RollPointer): RollGesture {
  const follow = (pointer: RollPointer) =>
    ctx.setView(overviewView(ctx.view(), rollX(pointer), viewLength(editorStore.get().score.notes)));
  follow(press);
  return { autoScroll: false, move: follow, end: follow, cancel: () => undefined };
}
