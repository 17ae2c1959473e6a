// A drag that edits the score: every move shows a step, the end commits the whole drag as one
// history step from `base`, and a cancel puts back the score of the press with no step.
import type { EditorScore } from '../../../core/score';
import { cancelDrag, commitDrag, patch, showDragStep } from '../editorState';
import type { RollContext, RollGesture, RollPointer } from './roll';

export interface ScoreDrag {
  /** The score before the press. */
  pressed: EditorScore;
  /** What the history records the drag from. */
  base: EditorScore;
  step(pointer: RollPointer): EditorScore;
  /** After the last step, before the commit. */
  onEnd?(): void;
}

export function scoreDrag(ctx: RollContext, drag: ScoreDrag): RollGesture {
  patch({ isGestureRunning: true });
  return {
    autoScroll: true,
    move: (pointer) => showDragStep(drag.step(pointer)),
    end(pointer) {
      showDragStep(drag.step(pointer));
      ctx.sound.releaseAudition();
      drag.onEnd?.();
      commitDrag(drag.base);
    },
    cancel() {
      ctx.sound.releaseAudition();
      cancelDrag(drag.pressed);
    },
  };
}
