import { describe, expect, it } from 'vitest';

import { type KeyFacts, keyAction, type PressFacts, pressAction } from './pressAction';

const press: PressFacts = {
  button: 0,
  tool: 'draw',
  area: 'roll',
  isShift: false,
  isCtrl: false,
  onHandle: false,
  note: null,
};
const onNote = { isSelected: false, isResize: false };

describe('a press', () => {
  it.each<[string, Partial<PressFacts>, ReturnType<typeof pressAction>]>([
    ['pencil on empty space draws', {}, { kind: 'draw', isOpening: false }],
    ['pencil with Shift drags a length open', { isShift: true }, { kind: 'draw', isOpening: true }],
    ['select tool on empty space boxes', { tool: 'select' }, { kind: 'box', isAdding: false }],
    ['Ctrl boxes even with the pencil', { isCtrl: true }, { kind: 'box', isAdding: false }],
    [
      'Ctrl + Shift adds to the selection',
      { isCtrl: true, isShift: true, note: onNote },
      { kind: 'box', isAdding: true },
    ],
    ['slice tool cuts, also with Ctrl and on a note', { tool: 'slice', isCtrl: true, note: onNote }, { kind: 'slice' }],
    ['a note moves alone', { note: onNote }, { kind: 'move', isGroup: false, isCopy: false }],
    [
      'a selected note moves the selection',
      { note: { isSelected: true, isResize: false } },
      { kind: 'move', isGroup: true, isCopy: false },
    ],
    ['Shift on a note copies', { isShift: true, note: onNote }, { kind: 'move', isGroup: false, isCopy: true }],
    [
      'the right edge resizes',
      { tool: 'select', note: { isSelected: true, isResize: true } },
      { kind: 'resize', isGroup: true },
    ],
    ['the handle stretches before any note', { onHandle: true, note: onNote }, { kind: 'stretch' }],
    ['right button erases', { button: 2, note: onNote }, { kind: 'erase' }],
    ['Ctrl + right button zooms the rows', { button: 2, isCtrl: true }, { kind: 'pitchZoom' }],
    ['middle button pans anywhere', { button: 1, area: 'keys' }, { kind: 'pan' }],
    ['a key of the key column sounds', { area: 'keys' }, { kind: 'audition' }],
    ['the ruler moves the playhead', { area: 'ruler', tool: 'slice' }, { kind: 'seek' }],
    ['the overview scrolls', { area: 'overview' }, { kind: 'overview' }],
    ['right button on the ruler does nothing', { area: 'ruler', button: 2 }, { kind: 'none' }],
  ])('%s', (_, facts, expected) => {
    expect(pressAction({ ...press, ...facts })).toEqual(expected);
  });
});

describe('a key', () => {
  const key: KeyFacts = {
    key: 'a',
    isShift: false,
    isCtrl: false,
    isAlt: false,
    isRepeat: false,
    inField: false,
    isDialogOpen: false,
  };

  it.each<[string, Partial<KeyFacts>, ReturnType<typeof keyAction>['kind']]>([
    ['Space plays', { key: ' ' }, 'play'],
    ['a held Space does not toggle again', { key: ' ', isRepeat: true }, 'none'],
    ['Space in a field types', { key: ' ', inField: true }, 'none'],
    ['Ctrl + S saves from a field too', { key: 's', isCtrl: true, inField: true }, 'save'],
    ['Ctrl + S does nothing over a dialog', { key: 's', isCtrl: true, isDialogOpen: true }, 'none'],
    ['Ctrl + Z undoes', { key: 'z', isCtrl: true }, 'undo'],
    ['Ctrl + Shift + Z redoes', { key: 'Z', isCtrl: true, isShift: true }, 'redo'],
    ['Ctrl + A selects all', { key: 'a', isCtrl: true }, 'selectAll'],
    ['Ctrl + A in a field selects the text', { key: 'a', isCtrl: true, inField: true }, 'none'],
    ['Delete deletes', { key: 'Delete' }, 'delete'],
    ['Delete in the title field edits it', { key: 'Delete', inField: true }, 'none'],
    ['Backspace deletes', { key: 'Backspace' }, 'delete'],
    ['Ctrl + G glues', { key: 'g', isCtrl: true }, 'glue'],
    ['V picks the select tool', { key: 'v' }, 'tool'],
    ['an arrow over a dialog does nothing', { key: 'ArrowUp', isDialogOpen: true }, 'none'],
  ])('%s', (_, facts, expected) => {
    expect(keyAction({ ...key, ...facts }).kind).toBe(expected);
  });

  it('steps arrows with Shift and picks tools by letter', () => {
    expect(keyAction({ ...key, key: 'ArrowLeft', isShift: true })).toEqual({
      kind: 'arrow',
      key: 'ArrowLeft',
      isShift: true,
    });
    expect(['b', 'v', 'c'].map((k) => keyAction({ ...key, key: k }))).toEqual([
      { kind: 'tool', tool: 'draw' },
      { kind: 'tool', tool: 'select' },
      { kind: 'tool', tool: 'slice' },
    ]);
  });
});
