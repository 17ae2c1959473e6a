import { describe, expect, it } from 'vitest';
import { bassLabel, shownBass, sliderValue, storedBass } from './controlValues';

describe('panel control values', () => {
  it.each([
    [1.026, 0.5, 1.5, 0.05, 1.05],
    [1.024, 0.5, 1.5, 0.05, 1],
    [0.51, 0.5, 1.5, 0.05, 0.5],
    [2, 0.5, 1, 0.05, 1],
    [-3.4, -12, 12, 1, -3],
    [0.7 + 0.05 * 3, 0.5, 1.5, 0.05, 0.85],
  ])('slider at %s in %s..%s by %s gives %s', (raw, min, max, step, value) => {
    expect(sliderValue(raw, min, max, step)).toBe(value);
  });

  it.each([
    [0, 3, 0, '关'],
    [69, 3, 72, 'C5'],
    [126, 5, 127, 'G9'],
  ])('bass %s with transpose %s shows %s (%s)', (stored, transpose, shown, label) => {
    expect(shownBass(stored, transpose)).toBe(shown);
    expect(bassLabel(shown)).toBe(label);
  });

  it.each([
    [72, 3, 69],
    [0, 3, 0],
    [-4, 0, 0],
    [2, 5, 1],
  ])('an edited %s with transpose %s stores %s', (shown, transpose, stored) => {
    expect(storedBass(shown, transpose)).toBe(stored);
  });
});
