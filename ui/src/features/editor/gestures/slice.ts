// The slice tool draws a line; on release every note it crosses is cut there, one history step.
import { sliceNotes } from '../../../core/noteOps';
import { commitDrag, editorStore, nextNoteId, showDragStep } from '../editorState';
import { beatAt, pitchAt, type RollContext, type RollGesture, type RollPointer, rollX, rollY, snapFor } from './roll';

export function sliceGesture(ctx: RollContext, press: RollPointer): RollGesture {
  let current = press;
  return {
    autoScroll: false,
    move: (pointer) => (current = pointer),
    end(pointer) {
      const state = editorStore.get();
      const a = { beat: beatAt(ctx, press), pitch: pitchAt(ctx, press) };
      const b = { beat: beatAt(ctx, pointer), pitch: pitchAt(ctx, pointer) };
      const next = sliceNotes(state.score, a, b, snapFor(state, pointer), nextNoteId);
      if (next === state.score) return;
      showDragStep(next);
      commitDrag(state.score);
    },
    cancel: () => undefined,
    marks: () => ({
      box: null,
      sliceLine: { x0: rollX(press), y0: rollY(press), x1: rollX(current), y1: rollY(current) },
    }),
  };
}
