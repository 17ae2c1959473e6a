// The right edge of a note drags its length (a selected note's, the whole selection's); the new
// length is the one the pencil draws next.
import type { NoteId } from '../../../core/note';
import { resizeNotes } from '../../../core/noteOps';
import { withSelection } from '../../../core/score';
import { editorStore, patch, showDragStep } from '../editorState';
import { beatAt, type RollContext, type RollGesture, type RollPointer, snapFor } from './roll';
import { scoreDrag } from './scoreDrag';

export function resizeGesture(ctx: RollContext, press: RollPointer, noteId: NoteId, isGroup: boolean): RollGesture {
  const pressed = editorStore.get().score;
  const ids = isGroup ? pressed.selection : new Set([noteId]);
  const base = withSelection(pressed, ids);
  showDragStep(base);
  return scoreDrag(ctx, {
    pressed,
    base,
    step: (pointer) =>
      resizeNotes(base, ids, beatAt(ctx, pointer) - beatAt(ctx, press), snapFor(editorStore.get(), pointer)),
    onEnd() {
      const note = editorStore.get().score.notes.find((n) => n.id === noteId);
      if (note) patch({ lastLengthBeats: note.dur });
    },
  });
}
