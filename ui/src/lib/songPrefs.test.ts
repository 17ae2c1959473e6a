// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { effectiveSpeed, normalisePrefs, readPrefs, speedCeiling, writePrefs } from './songPrefs';

describe('song settings', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['speed above the limit', { speed: 3 }, { speed: 1.5 }],
    ['speed not a number', { speed: 'fast' }, { speed: 1 }],
    ['transpose rounded', { transpose: 14.6 }, { transpose: 15 }],
    ['transpose clamped to the search reach', { transpose: -30 }, { transpose: -24 }],
    ['fold off only when false', { octaveFold: 0 }, { octaveFold: true }],
    ['melody on only when true', { melodyExtract: 'yes' }, { melodyExtract: false }],
    [
      'a bass pitch alone switches the filter on',
      { bassFilterBelow: 40 },
      { bassFilterEnabled: true, bassFilterBelow: 40 },
    ],
    [
      'a bass pitch with the filter off stays off',
      { bassFilterBelow: 40, bassFilterEnabled: false },
      { bassFilterEnabled: false },
    ],
    ['negative points are unset', { inPoint: -1, outPoint: 'x' }, { inPoint: null, outPoint: null }],
    ['tracks ascending, each once', { tracks: [3, 0, 3] }, { tracks: [0, 3] }],
    ['a track choice with a bad index is the default', { tracks: [1, -2] }, { tracks: null }],
    ['tracks not a list are the default', { tracks: '1,2' }, { tracks: null }],
    ['no tracks at all is the default', { tracks: [] }, { tracks: null }],
  ])('reads %s', (_, stored, expected) => {
    expect(normalisePrefs(stored)).toMatchObject(expected);
  });

  it('keeps only records that differ from the defaults', () => {
    localStorage.setItem('harmonica_song_prefs', 'not json');
    expect(writePrefs('a', { speed: 1.2, inPoint: 4 })).toMatchObject({ speed: 1.2, inPoint: 4 });
    writePrefs('b', { transpose: 3 });
    expect(readPrefs('a').inPoint).toBe(4);
    writePrefs('a', { speed: 1, inPoint: null });
    expect(JSON.parse(localStorage.getItem('harmonica_song_prefs')!)).toEqual({
      b: expect.objectContaining({ transpose: 3 }),
    });
  });

  it('remembers the track choice per song until it is cleared', () => {
    writePrefs('a', { tracks: [2, 0] });
    writePrefs('a', { speed: 1.2 });
    expect(readPrefs('a').tracks).toEqual([0, 2]);
    expect(readPrefs('b').tracks).toBeNull();
    writePrefs('a', { speed: 1, tracks: null });
    expect(localStorage.getItem('harmonica_song_prefs')).toBe('{}');
  });

  it.each([
    [undefined, 1.5],
    [0, 1.5],
    [120, 1.5],
    [150, 1.2],
    [200, 1],
  ])('limits a song of %s bpm to %s', (bpm, ceiling) => {
    expect(speedCeiling(bpm)).toBeCloseTo(ceiling);
    expect(effectiveSpeed(normalisePrefs({ speed: 1.3 }), bpm)).toBeCloseTo(Math.min(1.3, ceiling));
  });
});
