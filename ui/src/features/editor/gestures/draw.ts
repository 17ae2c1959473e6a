// The pencil puts a note of the last drawn length at the press and drags it like a moved note;
// with Shift the drag draws its length instead, starting from one grid step.
import { noteEnd, normaliseNote } from '../../../core/note';
import { pencilNote, resizeNotes } from '../../../core/noteOps';
import { withNotes } from '../../../core/score';
import { gridBeats } from '../../../core/snap';
import { editorStore, nextNoteId, patch, showDragStep } from '../editorState';
import { moveGesture } from './move';
import { beatAt, type RollContext, type RollGesture, type RollPointer, rowAt, snapFor } from './roll';
import { scoreDrag } from './scoreDrag';

export function drawGesture(ctx: RollContext, press: RollPointer, isOpening: boolean): RollGesture {
  const state = editorStore.get();
  const snap = snapFor(state, press);
  const pitch = rowAt(ctx, press);
  const length = isOpening ? (snap.grid ?? gridBeats(state.grid)) : state.lastLengthBeats;
  const note = normaliseNote(nextNoteId(), pencilNote(beatAt(ctx, press), pitch, snap, length));
  const ids = new Set([note.id]);
  const origin = withNotes(state.score, [...state.score.notes, note], ids);
  if (!isOpening) return moveGesture(ctx, press, { pressed: state.score, origin, ids, isCopy: false, pitch });
  showDragStep(origin);
  ctx.sound.auditionPitch(pitch);
  return scoreDrag(ctx, {
    pressed: state.score,
    base: state.score,
    step: (pointer) =>
      resizeNotes(origin, ids, Math.max(0, beatAt(ctx, pointer) - noteEnd(note)), snapFor(editorStore.get(), pointer)),
    onEnd() {
      const drawn = editorStore.get().score.notes.find((n) => n.id === note.id);
      if (drawn) patch({ lastLengthBeats: drawn.dur });
    },
  });
}
