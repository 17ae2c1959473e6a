import { describe, expect, it } from 'vitest';

import { commit, emptyHistory, type History, redo, undo, UNDO_LIMIT } from './history';
import { isChanged, importedState, newScoreState, type SaveState, storedState } from './saveState';
import { withBpm, withSelection } from './score';
import { ids, note, rows, scoreOf } from './testNotes';
import { moveNotes } from './noteOps';

const base = scoreOf([note(1, 0, 1, 60), note(2, 1, 1, 62)]);

describe('history', () => {
  it('keeps the last 100 of 101 edits', () => {
    let history: History = emptyHistory;
    let score = base;
    for (let i = 1; i <= 101; i++) {
      const next = withBpm(score, 100 + i);
      history = commit(history, score, next);
      score = next;
    }
    let undos = 0;
    for (let step = undo(history, score); step; step = undo(history, score)) {
      ({ history, score } = step);
      undos++;
    }
    expect(undos).toBe(UNDO_LIMIT);
    expect(score.bpm).toBe(101);
  });

  it.each([
    ['the same score', base, 0],
    ['an equal copy', scoreOf([note(1, 0, 1, 60), note(2, 1, 1, 62)]), 0],
    ['a changed note', scoreOf([note(1, 0, 1, 61), note(2, 1, 1, 62)]), 1],
    ['an equal note under a new id', scoreOf([note(9, 0, 1, 60), note(2, 1, 1, 62)]), 1],
    ['a new selection', withSelection(base, ids(1)), 1],
    ['a new title', { ...base, title: 'x' }, 1],
  ])('stores a step only when it changes something: %s', (_, after, stored) => {
    expect(commit(emptyHistory, base, after).undo).toHaveLength(stored);
  });

  it('records a drag once, from its start to its end', () => {
    const origin = withSelection(base, ids(1, 2));
    let dragged = origin;
    for (let dt = 1; dt <= 5; dt++) dragged = moveNotes(origin, origin.selection, dt, 0);
    const history = commit(emptyHistory, origin, dragged);
    expect(history.undo).toEqual([origin]);
    expect(undo(history, dragged)?.score).toBe(origin);
  });

  it('undo restores notes and selection, redo goes forward, a new edit clears redo', () => {
    const selected = withSelection(base, ids(2));
    const moved = moveNotes(selected, selected.selection, 0, 1);
    let history = commit(commit(emptyHistory, base, selected), selected, moved);
    const back = undo(history, moved)!;
    expect(back.score).toBe(selected);
    expect([...back.score.selection]).toEqual(['n2']);
    const forward = redo(back.history, back.score)!;
    expect(rows(forward.score)).toEqual(rows(moved));
    history = commit(back.history, back.score, withBpm(back.score, 90));
    expect(history.redo).toEqual([]);
    expect(redo(history, back.score)).toBeNull();
    expect(undo(emptyHistory, base)).toBeNull();
  });
});

describe('the changed flag', () => {
  it('follows the content against what was last saved or loaded', () => {
    let save: SaveState = storedState(base, 1000);
    let history = emptyHistory;
    const steps: [string, boolean][] = [];
    const edit = (label: string, next: typeof base) => {
      history = commit(history, score, next);
      score = next;
      steps.push([label, isChanged(save, score)]);
    };
    let score = base;
    steps.push(['loaded', isChanged(save, score)]);
    edit('select only', withSelection(score, ids(1)));
    edit('move', moveNotes(score, score.selection, 1, 0));
    ({ history, score } = undo(history, score)!);
    steps.push(['undo to the loaded notes', isChanged(save, score)]);
    ({ history, score } = redo(history, score)!);
    steps.push(['redo away from them', isChanged(save, score)]);
    save = storedState(score, 2000);
    steps.push(['saved', isChanged(save, score)]);
    ({ history, score } = undo(history, score)!);
    steps.push(['undo past the save', isChanged(save, score)]);
    edit('tempo', withBpm(score, 90));
    expect(steps).toEqual([
      ['loaded', false],
      ['select only', false],
      ['move', true],
      ['undo to the loaded notes', false],
      ['redo away from them', true],
      ['saved', false],
      ['undo past the save', true],
      ['tempo', true],
    ]);
  });

  it.each([
    ['a new page with nothing drawn', newScoreState, scoreOf([]), false],
    ['a new page with a note', newScoreState, scoreOf([note(1, 0, 1, 60)]), true],
    ['an import', importedState, scoreOf([]), true],
  ])('%s', (_, state, score, changed) => {
    expect(isChanged(state, score)).toBe(changed);
  });
});
