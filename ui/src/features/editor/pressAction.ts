// What a pointer press starts, decided from the button, the tool, the modifiers and what lies
// under the pointer. Pure: the roll turns the answer into a running gesture.
import type { EditorTool } from '../../core/chromePrefs';

export type PressArea = 'roll' | 'keys' | 'overview' | 'ruler';

export interface PressFacts {
  /** 0 left, 1 middle, 2 right (MouseEvent.button). */
  button: number;
  tool: EditorTool;
  area: PressArea;
  isShift: boolean;
  /** Ctrl or Meta. */
  isCtrl: boolean;
  /** On the stretch handle of a selection of two or more notes. */
  onHandle: boolean;
  /** The note under the pointer, if any, and whether the press is on its resize edge. */
  note: { isSelected: boolean; isResize: boolean } | null;
}

export type PressAction =
  | { kind: 'none' }
  | { kind: 'pan' }
  | { kind: 'audition' }
  | { kind: 'overview' }
  | { kind: 'seek' }
  | { kind: 'erase' }
  | { kind: 'pitchZoom' }
  | { kind: 'box'; isAdding: boolean }
  | { kind: 'slice' }
  | { kind: 'stretch' }
  /** `isGroup`: the press was on a selected note, so the whole selection follows. */
  | { kind: 'resize'; isGroup: boolean }
  | { kind: 'move'; isGroup: boolean; isCopy: boolean }
  | { kind: 'draw'; isOpening: boolean };

export function pressAction(facts: PressFacts): PressAction {
  if (facts.button === 1) return { kind: 'pan' };
  if (facts.area === 'keys') return facts.button === 0 ? { kind: 'audition' } : { kind: 'none' };
  if (facts.area === 'overview') return facts.button === 0 ? { kind: 'overview' } : { kind: 'none' };
  if (facts.area === 'ruler') return facts.button === 0 ? { kind: 'seek' } : { kind: 'none' };
  if (facts.button === 2) return facts.isCtrl ? { kind: 'pitchZoom' } : { kind: 'erase' };
  if (facts.button !== 0) return { kind: 'none' };
  if (facts.tool === 'slice') return { kind: 'slice' };
  if (facts.isCtrl) return { kind: 'box', isAdding: facts.isShift };
  if (facts.onHandle) return { kind: 'stretch' };
  if (facts.note) {
    const isGroup = facts.note.isSelected;
    if (facts.note.isResize) return { kind: 'resize', isGroup };
    return { kind: 'move', isGroup, isCopy: facts.isShift };
  }
  if (facts.tool === 'draw') return { kind: 'draw', isOpening: facts.isShift };
  return { kind: 'box', isAdding: facts.isShift };
}

export type KeyAction =
  | { kind: 'play' }
  | { kind: 'save' }
  | { kind: 'undo' }
  | { kind: 'redo' }
  | { kind: 'selectAll' }
  | { kind: 'delete' }
  | { kind: 'glue' }
  | { kind: 'tool'; tool: EditorTool }
  | { kind: 'arrow'; key: 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown'; isShift: boolean }
  | { kind: 'none' };

export interface KeyFacts {
  key: string;
  isShift: boolean;
  isCtrl: boolean;
  isAlt: boolean;
  isRepeat: boolean;
  /** The focus is in an input, a text area or a select. */
  inField: boolean;
  isDialogOpen: boolean;
}

const TOOL_KEYS: Record<string, EditorTool> = { b: 'draw', v: 'select', c: 'slice' };

/** The editor's keyboard shortcuts. Save works everywhere but in a dialog; select-all also
 * outside the roll unless typing; every other key only when no dialog is open and no field has
 * the focus, so Delete in the title field edits the title and Space never toggles twice. */
export function keyAction(facts: KeyFacts): KeyAction {
  if (facts.isDialogOpen) return { kind: 'none' };
  const key = facts.key.length === 1 ? facts.key.toLowerCase() : facts.key;
  if (facts.isCtrl && key === 's') return { kind: 'save' };
  if (facts.inField) return { kind: 'none' };
  if (facts.isCtrl) {
    if (key === 'a') return { kind: 'selectAll' };
    if (key === 'z') return facts.isShift ? { kind: 'redo' } : { kind: 'undo' };
    if (key === 'g') return { kind: 'glue' };
    return { kind: 'none' };
  }
  if (key === ' ') return facts.isRepeat ? { kind: 'none' } : { kind: 'play' };
  if (key === 'Delete' || key === 'Backspace') return { kind: 'delete' };
  if (key === 'ArrowLeft' || key === 'ArrowRight' || key === 'ArrowUp' || key === 'ArrowDown') {
    return { kind: 'arrow', key, isShift: facts.isShift };
  }
  if (!facts.isAlt && !facts.isShift && TOOL_KEYS[key]) return { kind: 'tool', tool: TOOL_KEYS[key] };
  return { kind: 'none' };
}
