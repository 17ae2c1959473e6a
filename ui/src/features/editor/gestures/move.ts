// Dragging notes moves them in time and pitch (Shift held at the press copies them once the
// pointer has travelled a little), sounding the pitch they are dragged to.
import type { NoteId } from '../../../core/note';
import { copyNotes, dragNotes } from '../../../core/noteOps';
import type { EditorScore } from '../../../core/score';
import { isPastThreshold } from '../../../lib/drag';
import { editorStore, nextNoteId, showDragStep } from '../editorState';
import { beatAt, pitchAt, type RollContext, type RollGesture, type RollPointer, snapFor } from './roll';
import { scoreDrag } from './scoreDrag';

export interface MovedNotes {
  /** The score before the press. */
  pressed: EditorScore;
  /** The score being dragged from: the notes to move are selected in it. */
  origin: EditorScore;
  ids: ReadonlySet<NoteId>;
  isCopy: boolean;
  /** The pitch of the note pressed, sounded while dragging. */
  pitch: number;
}

export function moveGesture(ctx: RollContext, press: RollPointer, notes: MovedNotes): RollGesture {
  let base = notes.origin;
  let moving = notes.ids;
  let isCopied = false;
  let sounding = notes.pitch;
  showDragStep(notes.origin);
  ctx.sound.auditionPitch(sounding);
  return scoreDrag(ctx, {
    pressed: notes.pressed,
    base: notes.pressed,
    step(pointer) {
      if (notes.isCopy && !isCopied && isPastThreshold(press, pointer)) {
        isCopied = true;
        base = copyNotes(notes.origin, moving, nextNoteId);
        moving = base.selection;
      }
      const move = {
        dt: beatAt(ctx, pointer) - beatAt(ctx, press),
        dp: pitchAt(ctx, pointer) - pitchAt(ctx, press),
        isShift: pointer.isShift,
        isCtrl: pointer.isCtrl,
      };
      const moved = dragNotes(base, moving, move, snapFor(editorStore.get(), pointer));
      const pitch =
        notes.pitch +
        (moved.notes.find((n) => moving.has(n.id))?.pitch ?? 0) -
        (base.notes.find((n) => moving.has(n.id))?.pitch ?? 0);
      if (pitch !== sounding) ctx.sound.auditionPitch((sounding = pitch));
      return moved;
    },
  });
}
