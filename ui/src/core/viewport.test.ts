import { describe, expect, it } from 'vitest';

import { instruments } from './instruments';
import { keyAt, keyLabels } from './keyColumn';
import { isBlackKey } from './noteNames';
import { gridLineBeats, pitchAtY, rowAtY, timeAtX, xOfTime } from './rollGeometry';
import { note, testView as view } from './testNotes';
import {
  BLACK_KEY_PX,
  edgeScrollPx,
  noteOpacity,
  pitchWindow,
  PX_PER_BEAT,
  refit,
  scrolled,
  zoomRows,
  zoomTime,
  zoomToPitches,
} from './viewport';

describe('pitch window', () => {
  it.each([
    ['harmonica, no notes', 'harmonica', [], { low: 48, high: 97 }],
    ['harmonica, notes inside', 'harmonica', [note(1, 0, 1, 65)], { low: 48, high: 97 }],
    ['harmonica, a high note', 'harmonica', [note(1, 0, 1, 110)], { low: 48, high: 112 }],
    ['harmonica, a low note', 'harmonica', [note(1, 0, 1, 30)], { low: 28, high: 97 }],
    ['piano reaches below 48', 'piano', [note(1, 0, 1, 60)], { low: 19, high: 108 }],
    ['clamped to 0..127', 'piano', [note(1, 0, 1, 0), note(2, 0, 1, 127)], { low: 0, high: 127 }],
  ] as const)('%s', (_, instrument, notes, expected) => {
    expect(pitchWindow(instruments[instrument], [...notes])).toEqual(expected);
  });

  it('keeps the visible rows when refitted, within the new window', () => {
    expect(refit(view, { low: 40, high: 110 }).topPitch).toBe(80);
    expect(refit(view, { low: 48, high: 70 }).topPitch).toBe(71);
    expect(refit({ ...view, topPitch: 60 }, { low: 48, high: 90 }).topPitch).toBe(68);
    expect(refit(view, { low: 60, high: 65 }).topPitch).toBe(66);
  });
});

describe('conversions and zoom', () => {
  it('converts between pixels, beats and pitches', () => {
    expect(timeAtX(view, 60)).toBe(5.5);
    expect(xOfTime(view, 5.5)).toBe(60);
    expect(pitchAtY(view, 9)).toBe(79.5);
    expect([rowAtY(view, 0), rowAtY(view, 17.9), rowAtY(view, 18)]).toEqual([79, 79, 78]);
  });

  it.each([
    ['in', 1, 200],
    ['out', -3, 200],
    ['in at the left edge', 2, 0],
  ])('zooms time %s around the pointer', (_, steps, xPx) => {
    const zoomed = zoomTime(view, steps, xPx);
    expect(zoomed.pxPerTime).toBeCloseTo(40 * 1.15 ** steps);
    expect(timeAtX(zoomed, xPx)).toBeCloseTo(timeAtX(view, xPx));
  });

  it.each([
    [100, PX_PER_BEAT.max],
    [-100, PX_PER_BEAT.min],
  ])('bounds the time zoom (%d steps)', (steps, px) => {
    expect(zoomTime(view, steps, 100).pxPerTime).toBe(px);
  });

  it('zooms rows around the pointer and to a span of pitches', () => {
    const zoomed = zoomRows(view, 2, 90);
    expect(zoomed.rowPx).toBeCloseTo(18 * 1.08 ** 2);
    expect(pitchAtY(zoomed, 90)).toBeCloseTo(pitchAtY(view, 90));
    const span = zoomToPitches(view, 72, 60);
    expect([span.rowPx, span.topPitch]).toEqual([360 / 13, 73]);
    const whole = zoomToPitches(view, 60, 60);
    expect([whole.rowPx, whole.topPitch]).toEqual([360 / 52, 100]);
  });

  it('never scrolls before the start or out of the window', () => {
    expect(scrolled(view, -1000, 0).leftTime).toBe(0);
    expect(scrolled(view, 0, -10000).topPitch).toBe(100);
    expect(scrolled(view, 0, 10000).topPitch).toBe(48 + 20);
  });

  it.each([
    [40, 0.25],
    [36, 0.25],
    [35, 1],
    [14, 1],
    [13.9, 4],
  ])('at %d px a beat the grid lines are %d beats apart', (px, beats) => {
    expect(gridLineBeats(px)).toBe(beats);
  });

  it.each([
    [0, -22],
    [18, -12],
    [36, 0],
    [200, 0],
    [342, 12],
    [360, 22],
  ])('auto-scrolls at y %d by %d px a frame', (y, px) => {
    expect(edgeScrollPx(y, 360)).toBeCloseTo(px);
  });

  it.each([
    [127, 1],
    [200, 1],
    [0, 0.72],
  ])('a note of velocity %d is drawn at opacity %d', (velocity, opacity) => {
    expect(noteOpacity(velocity)).toBeCloseTo(opacity);
  });
});

describe('key column', () => {
  it.each([
    ['C4 without note names', 60, 18, false, 'degree', { right: 'C4' }],
    ['D4 without note names', 62, 18, false, 'degree', {}],
    ['C4 with degrees', 60, 18, true, 'degree', { left: 'C4', right: '1' }],
    ['G4 with syllables', 67, 18, true, 'solfege', { right: 'Sol' }],
    ['B3 with degrees', 59, 18, true, 'degree', { right: '7' }],
    ['a black key', 61, 18, true, 'degree', {}],
    ['a row under 14 px', 60, 13, true, 'degree', {}],
  ] as const)('labels %s', (_, pitch, rowPx, names, style, expected) => {
    expect(keyLabels(pitch, rowPx, names, style)).toEqual(expected);
  });

  it.each([
    ['a white key', 10, 7 * 18 + 9, 72],
    ['a black key on its left part', 10, 9 * 18 + 4, 70],
    ['a black key right part, upper half: the white key above', BLACK_KEY_PX + 2, 9 * 18 + 4, 71],
    ['a black key right part, lower half: the white key below', BLACK_KEY_PX + 2, 9 * 18 + 14, 69],
  ])('plays %s', (_, x, y, pitch) => {
    expect(keyAt(view, x, y)).toBe(pitch);
    expect(isBlackKey(69)).toBe(false);
  });
});
