import { describe, expect, it } from 'vitest';

import { centredCharIndexAt, digitUnitAt, parseBpmEntry, wheelBpm, wheelPixels } from './bpmField';

describe('BPM entry', () => {
  it.each([
    ['96', 96],
    [' 120.4 ', 120],
    ['40', 40],
    ['240', 240],
    ['239.6', 240],
    ['300', null],
    ['39.9', null],
    ['', null],
    ['abc', null],
    ['1e2', 100],
  ])('%j sets %j', (text, expected) => {
    expect(parseBpmEntry(text)).toBe(expected);
  });
});

describe('BPM wheel', () => {
  it.each([
    ['over the tens digit of 120, one step up', '120', 1, -48, 0, 130],
    ['over the hundreds digit, one step down', '120', 0, 48, 0, 40],
    ['over the units digit, two steps up', '120', 2, -96, 0, 122],
    ['past the last digit counts as units', '96', 5, -48, 0, 97],
    ['less than a step changes nothing yet', '120', 2, -47, 0, 120],
    ['clamped at 240', '235', 1, -480, 0, 240],
  ])('%s', (_, text, index, pixels, carried, expected) => {
    expect(wheelBpm(Number(text), digitUnitAt(text, index), carried + pixels).bpm).toBe(expected);
  });

  // "120" drawn 24 px wide in the middle of a 56 px field: 16..24, 24..32, 32..40.
  it.each([
    [20, 0],
    [28, 1],
    [35, 2],
    [2, 0],
    [54, 2],
  ])('a pointer %d px into the field is over digit %d', (x, index) => {
    expect(centredCharIndexAt(x, 56, 24, 3)).toBe(index);
  });

  it('keeps the movement left over for the next event', () => {
    expect(wheelBpm(120, 1, -50)).toEqual({ bpm: 121, restPx: -2 });
    expect(wheelBpm(120, 1, -47)).toEqual({ bpm: 120, restPx: -47 });
  });

  it.each([
    [0, 10, 10],
    [1, -1, -32],
    [2, 1, 800],
  ])('wheel mode %i of %i is %i px', (mode, delta, pixels) => {
    expect(wheelPixels(delta, mode)).toBe(pixels);
  });
});
