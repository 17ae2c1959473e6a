import { describe, expect, it } from 'vitest';

import { instruments } from './instruments';
import { allNotes, coveredParts, leadLine, type SoundSegment, soundSegments } from './leadLine';
import { note } from './testNotes';

const line = (segments: SoundSegment[]) => segments.map((s) => [s.note.id, s.t, s.end]);

describe('the lead line', () => {
  it.each([
    ['a chord plays only its highest note', [note(1, 0, 2, 60), note(2, 0, 2, 64), note(3, 0, 2, 67)], [['n3', 0, 2]]],
    [
      'when the highest ends first the next-highest held note sounds on',
      [note(1, 0, 4, 60), note(2, 0, 4, 64), note(3, 0, 1, 67)],
      [
        ['n3', 0, 1],
        ['n2', 1, 4],
      ],
    ],
    [
      'a higher note entering takes over and hands back',
      [note(1, 0, 4, 60), note(2, 1, 1, 72)],
      [
        ['n1', 0, 1],
        ['n2', 1, 2],
        ['n1', 2, 4],
      ],
    ],
    [
      'at equal pitch the later start wins',
      [note(1, 0, 4, 60), note(2, 2, 1, 60)],
      [
        ['n1', 0, 2],
        ['n2', 2, 3],
        ['n1', 3, 4],
      ],
    ],
    ['at equal pitch and start the louder wins', [note(1, 0, 1, 60, 90), note(2, 0, 1, 60, 50)], [['n1', 0, 1]]],
    ['at a full tie the later in the list wins', [note(1, 0, 1, 60), note(2, 0, 1, 60)], [['n2', 0, 1]]],
    [
      'a rest leaves a gap',
      [note(1, 0, 1, 60), note(2, 2, 1, 60)],
      [
        ['n1', 0, 1],
        ['n2', 2, 3],
      ],
    ],
    [
      'times a millionth of a beat apart count as one',
      [note(1, 0, 1, 60), note(2, 1.0000005, 1, 72)],
      [
        ['n1', 0, 1],
        ['n2', 1, 2.0000005],
      ],
    ],
  ])('%s', (_, notes, expected) => {
    expect(line(leadLine(notes))).toEqual(expected);
  });

  it('marks the parts the line leaves out', () => {
    const low = note(1, 0, 4, 60);
    const high = note(2, 1, 1, 72);
    const covered = coveredParts([low, high], leadLine([low, high]));
    expect(covered.get(low)).toEqual([[1, 2]]);
    expect(covered.has(high)).toBe(false);
  });

  it('without lead every note with length sounds whole', () => {
    expect(line(allNotes([note(1, 0, 2, 60), note(2, 0, 1, 64)]))).toEqual([
      ['n1', 0, 2],
      ['n2', 0, 1],
    ]);
  });
});

describe('what playback sounds', () => {
  const notes = [note(1, 0, 2, 60), note(2, 0, 1, 100), note(3, 1, 2, 64)];

  it.each([
    [
      'harmonica, lead: the line over its range only',
      'harmonica',
      true,
      [
        ['n1', 0, 1],
        ['n3', 1, 3],
      ],
    ],
    [
      'harmonica, all: every note in its range',
      'harmonica',
      false,
      [
        ['n1', 0, 2],
        ['n3', 1, 3],
      ],
    ],
    [
      'piano, lead: the high note is in range',
      'piano',
      true,
      [
        ['n2', 0, 1],
        ['n3', 1, 3],
      ],
    ],
  ] as const)('%s', (_, instrument, isLead, expected) => {
    expect(line(soundSegments(notes, instruments[instrument], isLead))).toEqual(expected);
  });
});
