// What a press on the roll starts: the area, the note and the handle under the pointer and the
// press's button and modifiers choose the gesture (pressAction.ts), each in its own module.
import { areaAt, type RollView } from '../../../core/rollGeometry';
import { withSelection } from '../../../core/score';
import { EDITOR_LAYOUT } from '../../../core/viewport';
import { hitNote, isInside, type RectPx, stretchHandle, visibleNotes } from '../../../core/visibleNotes';
import { type EditorState, editorStore } from '../editorState';
import { pressAction } from '../pressAction';
import { auditionGesture } from './audition';
import { boxGesture } from './box';
import { drawGesture } from './draw';
import { eraseGesture } from './erase';
import { moveGesture } from './move';
import { overviewGesture } from './overview';
import { panGesture } from './pan';
import { pitchZoomGesture } from './pitchZoom';
import { resizeGesture } from './resize';
import { type RollContext, type RollGesture, type RollPointer, rollX, rollY } from './roll';
import { seekGesture } from './seek';
import { sliceGesture } from './slice';
import { stretchGesture } from './stretch';

export type { RollContext, RollGesture, RollPointer } from './roll';

/** The selection's stretch handle; the slice tool has none. */
export function stretchHandleOf(state: EditorState, view: RollView): RectPx | null {
  return state.prefs.tool === 'slice'
    ? null
    : stretchHandle(
        state.score.notes.filter((n) => state.score.selection.has(n.id)),
        view,
      );
}

/** The gesture a press of `button` (MouseEvent.button) starts, or null. */
export function gestureFor(ctx: RollContext, button: number, press: RollPointer): RollGesture | null {
  const state = editorStore.get();
  const view = ctx.view();
  const area = areaAt(EDITOR_LAYOUT, press.x, press.y);
  const isOnRoll = area === 'roll';
  const hit = isOnRoll
    ? hitNote(visibleNotes(state.score.notes, ctx.longest(), view), view, rollX(press), rollY(press))
    : null;
  const handle = stretchHandleOf(state, view);
  const action = pressAction({
    button,
    tool: state.prefs.tool,
    area,
    isShift: press.isShift,
    isCtrl: press.isCtrl,
    onHandle: isOnRoll && handle !== null && isInside(handle, rollX(press), rollY(press)),
    note: hit ? { isSelected: state.score.selection.has(hit.note.id), isResize: hit.isResize } : null,
  });
  switch (action.kind) {
    case 'none':
      return null;
    case 'pan':
      return panGesture(ctx, press);
    case 'audition':
      return auditionGesture(ctx, press);
    case 'overview':
      return overviewGesture(ctx, press);
    case 'seek':
      return seekGesture(ctx, press);
    case 'erase':
      return eraseGesture(ctx, press, hit !== null);
    case 'pitchZoom':
      return pitchZoomGesture(ctx, press);
    case 'box':
      return boxGesture(ctx, press, action.isAdding);
    case 'slice':
      return sliceGesture(ctx, press);
    case 'stretch':
      return stretchGesture(ctx);
    case 'resize':
      return resizeGesture(ctx, press, hit!.note.id, action.isGroup);
    case 'move': {
      const ids = action.isGroup ? state.score.selection : new Set([hit!.note.id]);
      return moveGesture(ctx, press, {
        pressed: state.score,
        origin: withSelection(state.score, ids),
        ids,
        isCopy: action.isCopy,
        pitch: hit!.note.pitch,
      });
    }
    case 'draw':
      return drawGesture(ctx, press, action.isOpening);
  }
}
