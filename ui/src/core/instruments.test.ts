import { describe, expect, it } from 'vitest';

import { inRange, instruments, samplePath, samplePaths } from './instruments';

describe('instruments', () => {
  it.each([
    ['harmonica', 60, '/harmonica-notes/Harmonica_C4.ogg'],
    ['harmonica', 61, '/harmonica-notes/Harmonica_Cs4.ogg'],
    ['harmonica', 97, '/harmonica-notes/Harmonica_Cs7.ogg'],
    ['piano', 21, '/piano-notes/A0.mp3'],
    ['piano', 61, '/piano-notes/Db4.mp3'],
    ['piano', 70, '/piano-notes/Bb4.mp3'],
    ['piano', 108, '/piano-notes/C8.mp3'],
  ] as const)('the %s sample of %i is %s', (instrument, pitch, path) => {
    expect(samplePath(instrument, pitch)).toBe(path);
  });

  it('has a committed file for every sample of both ranges, and no other', () => {
    const files = Object.keys(import.meta.glob('../../public/*-notes/*.{ogg,mp3}')).map((file) =>
      file.slice('../../public'.length),
    );
    const paths = [...samplePaths(instruments.harmonica), ...samplePaths(instruments.piano)];
    expect(paths).toHaveLength(38 + 88);
    expect(files.sort()).toEqual(paths.sort());
  });

  it.each([
    ['harmonica', 59, false],
    ['harmonica', 60, true],
    ['harmonica', 97, true],
    ['harmonica', 98, false],
    ['piano', 20, false],
    ['piano', 108, true],
  ] as const)('%s plays %i: %s', (instrument, pitch, expected) => {
    expect(inRange(instruments[instrument], pitch)).toBe(expected);
  });
});
