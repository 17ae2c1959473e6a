// A box drawn over the roll selects the notes it touches (Shift adds them to the selection); a
// click without a drag keeps only what Shift kept.
import type { NoteId } from '../../../core/note';
import { withSelection } from '../../../core/score';
import { notesInBox } from '../../../core/visibleNotes';
import { isPastThreshold } from '../../../lib/drag';
import { editorStore, patch } from '../editorState';
import { beatAt, pitchAt, type RollContext, type RollGesture, type RollPointer, rollX, rollY } from './roll';

export function boxGesture(ctx: RollContext, press: RollPointer, isAdding: boolean): RollGesture {
  const kept = isAdding ? editorStore.get().score.selection : new Set<NoteId>();
  const startBeat = beatAt(ctx, press);
  const startPitch = pitchAt(ctx, press);
  let current = press;
  return {
    autoScroll: true,
    move: (pointer) => (current = pointer),
    end(pointer) {
      const score = editorStore.get().score;
      const ids = notesInBox(
        score.notes,
        ctx.longest(),
        startBeat,
        beatAt(ctx, pointer),
        startPitch,
        pitchAt(ctx, pointer),
      );
      patch({ score: withSelection(score, isPastThreshold(press, pointer) ? [...kept, ...ids] : kept) });
    },
    cancel: () => undefined,
    marks: () => ({
      box: {
        x: Math.min(rollX(press), rollX(current)),
        y: Math.min(rollY(press), rollY(current)),
        width: Math.abs(current.x - press.x),
        height: Math.abs(current.y - press.y),
      },
      sliceLine: null,
    }),
  };
}
