import { describe, expect, it } from 'vitest';

import { createNoteIdSource } from './note';
import { beatSeconds, contentEnd, notesFromSeconds, notesToSeconds, viewLength, withBpm, withNotes } from './score';
import { importedBpm, importedTitle, isMidiFileName, openedBpm, openedTitle } from './scoreFiles';
import { ids, note, scoreOf } from './testNotes';

describe('beats and seconds', () => {
  it.each([
    [120, 0.5],
    [60, 1],
    [0, 0.5],
    [-10, 0.5],
    [NaN, 0.5],
  ])('a beat at %d bpm lasts %d s', (bpm, seconds) => {
    expect(beatSeconds(bpm)).toBe(seconds);
  });

  it('converts seconds to beats on loading and back on saving', () => {
    const notes = notesFromSeconds(
      [
        { t: 1.5, dur: 0.75, pitch: 60.6, velocity: 0 },
        { t: 0, dur: 0.01, pitch: 72, velocity: 64 },
      ],
      90,
      createNoteIdSource(),
    );
    expect(notes.map((n) => [n.id, n.t, n.dur, n.pitch, n.velocity])).toEqual([
      ['n2', 0, 0.04, 72, 64],
      ['n1', 2.25, 1.125, 61, 100],
    ]);
    expect(notesToSeconds(notes, 90)[1]).toEqual({ t: 1.5, dur: 0.75, pitch: 61, velocity: 100 });
  });
});

describe('the score', () => {
  it.each([
    ['no notes', [], 0, 32],
    ['a short score', [note(1, 0, 4, 60)], 4, 32],
    ['a long score', [note(1, 30, 2, 60), note(2, 1, 40, 60)], 41, 49],
  ])('%s ends at %d and the view is %d beats long', (_, notes, end, length) => {
    expect(contentEnd(notes)).toBe(end);
    expect(viewLength(notes)).toBe(length);
  });

  it('keeps its notes sorted and its selection among them', () => {
    const score = scoreOf([note(1, 0, 1, 60), note(2, 1, 1, 60)], [1, 2]);
    const next = withNotes(score, [note(2, 1, 1, 60), note(3, 0, 1, 50)]);
    expect(next.notes.map((n) => n.id)).toEqual(['n3', 'n2']);
    expect([...next.selection]).toEqual([...ids(2)]);
  });

  it.each([
    [90, 90],
    [0, 120],
    [-1, 120],
    [Infinity, 120],
  ])('takes the tempo %d as %d', (bpm, expected) => {
    expect(withBpm(scoreOf([]), bpm).bpm).toBe(expected);
  });
});

describe('opening and importing', () => {
  it.each([
    [100, 80, 100],
    [0, 80, 80],
    [0, null, 120],
    [-5, 0, 120],
  ])('a stored score with file tempo %d and record tempo %j plays at %d', (file, record, expected) => {
    expect(openedBpm(file, record)).toBe(expected);
  });

  it.each([
    ['记录', '文件', '记录'],
    [null, '文件', '文件'],
    ['  ', '', '未命名'],
  ])('a stored score with record title %j and file title %j is %j', (record, file, expected) => {
    expect(openedTitle(record, file)).toBe(expected);
  });

  it.each([
    ['Song', 'x.mid', 'Song'],
    ['', ' My Tune .MIDI', 'My Tune'],
    ['  ', 'a.mid', 'a'],
    ['', '.mid', '.mid'],
  ])('an import titled %j from %j is %j', (title, file, expected) => {
    expect(importedTitle(title, file)).toBe(expected);
  });

  it.each([
    ['song.mid', true],
    ['SONG.MIDI', true],
    ['song.midi.txt', false],
    ['song.mp3', false],
  ])('%s is a MIDI file name: %s', (name, expected) => {
    expect(isMidiFileName(name)).toBe(expected);
    expect(importedBpm(0)).toBe(120);
  });
});
