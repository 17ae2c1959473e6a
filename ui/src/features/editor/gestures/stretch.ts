// The handle right of a selection stretches the selection in time.
import { stretchNotes } from '../../../core/noteOps';
import { editorStore } from '../editorState';
import { beatAt, type RollContext, type RollGesture, snapFor } from './roll';
import { scoreDrag } from './scoreDrag';

export function stretchGesture(ctx: RollContext): RollGesture {
  const pressed = editorStore.get().score;
  return scoreDrag(ctx, {
    pressed,
    base: pressed,
    step: (pointer) =>
      stretchNotes(pressed, pressed.selection, beatAt(ctx, pointer), snapFor(editorStore.get(), pointer)),
  });
}
