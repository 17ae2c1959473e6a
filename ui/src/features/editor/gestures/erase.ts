// The right button erases every note the pointer passes over, one history step for the stroke.
import { deleteNotes } from '../../../core/noteOps';
import { type EditorScore, withSelection } from '../../../core/score';
import { notesAlong, visibleNotes } from '../../../core/visibleNotes';
import { editorStore, showDragStep } from '../editorState';
import { type RollContext, type RollGesture, type RollPointer, rollX, rollY } from './roll';
import { scoreDrag } from './scoreDrag';

export function eraseGesture(ctx: RollContext, press: RollPointer, isOnNote: boolean): RollGesture {
  const pressed = editorStore.get().score;
  // A press beside the notes clears the selection first.
  if (!isOnNote) showDragStep(withSelection(pressed, []));
  let last = press;
  return scoreDrag(ctx, {
    pressed,
    base: editorStore.get().score,
    // Erasing goes on from what is left so far, not from the score at the press, and takes every
    // note between the last pointer position and this one.
    step(pointer): EditorScore {
      const current = editorStore.get().score;
      const view = ctx.view();
      const under = notesAlong(
        visibleNotes(current.notes, ctx.longest(), view),
        view,
        rollX(last),
        rollY(last),
        rollX(pointer),
        rollY(pointer),
      );
      last = pointer;
      return under.size > 0 ? deleteNotes(current, under) : current;
    },
  });
}
