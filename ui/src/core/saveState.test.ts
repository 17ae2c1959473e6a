import { describe, expect, it } from 'vitest';

import { commit, emptyHistory, redo, undo } from './history';
import { moveNotes } from './noteOps';
import { importedState, isChanged, newScoreState, storedState } from './saveState';
import { withSelection } from './score';
import { ids, note, scoreOf } from './testNotes';

describe('the changed flag', () => {
  const saved = scoreOf([note(1, 0, 1, 60), note(2, 1, 1, 62)]);
  const state = storedState(saved, 1000);
  const moved = moveNotes(saved, ids(1), 0, 1);

  it('follows the content across an edit, its undo and its redo', () => {
    const history = commit(emptyHistory, saved, moved);
    expect(isChanged(state, moved)).toBe(true);
    const back = undo(history, moved)!;
    expect(isChanged(state, back.score)).toBe(false);
    expect(isChanged(state, redo(back.history, back.score)!.score)).toBe(true);
  });

  it.each([
    ['a selection only', withSelection(saved, ids(1, 2)), false],
    ['a tempo change', { ...saved, bpm: 90 }, true],
    ['a new title', { ...saved, title: '新' }, true],
    ['the same notes moved there and back', moveNotes(moved, ids(1), 0, -1), false],
  ])('counts %s as %s', (_, score, expected) => {
    expect(isChanged(state, score)).toBe(expected);
  });

  it('leaves a new empty page unchanged but an import changed whatever is done', () => {
    expect(isChanged(newScoreState, scoreOf([]))).toBe(false);
    expect(isChanged(newScoreState, saved)).toBe(true);
    expect(isChanged(importedState, saved)).toBe(true);
  });
});
