import { describe, expect, it } from 'vitest';

import { isBlackKey, noteName, pitchOfName, scaleName } from './noteNames';

describe('note names', () => {
  it.each([
    [60, 'C4', 'C4', 'C4'],
    [61, 'Cs4', 'C#4', 'Db4'],
    [70, 'As4', 'A#4', 'Bb4'],
    [21, 'A0', 'A0', 'A0'],
    [0, 'C-1', 'C-1', 'C-1'],
  ])('pitch %i is %s, %s or %s', (pitch, file, sharp, flat) => {
    expect([noteName(pitch), noteName(pitch, 'sharp'), noteName(pitch, 'flat')]).toEqual([file, sharp, flat]);
    expect(pitchOfName(file)).toBe(pitch);
  });

  it.each(['C#4', 'H4', 'Db4', ''])('%j is not a file name', (name) => {
    expect(pitchOfName(name)).toBeNull();
  });

  it('names white keys by degree or syllable and black keys not at all', () => {
    const octave = Array.from({ length: 12 }, (_, i) => 60 + i);
    expect(octave.filter(isBlackKey)).toEqual([61, 63, 66, 68, 70]);
    expect(octave.map((pitch) => scaleName(pitch, 'degree')).join(' ')).toBe('1  2  3 4  5  6  7');
    expect(octave.map((pitch) => scaleName(pitch, 'solfege')).filter(Boolean)).toEqual([
      'Do',
      'Re',
      'Mi',
      'Fa',
      'Sol',
      'La',
      'Si',
    ]);
  });
});
