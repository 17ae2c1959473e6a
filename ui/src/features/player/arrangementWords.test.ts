import { describe, expect, it } from 'vitest';
import type { Arrangement, PerformancePrediction } from '../../bridge';
import { arrangementFigures, arrangementTitle, frameWords, lossForecast } from './arrangementWords';

const CLEAN: Arrangement = {
  transpose: 0,
  octaveFold: true,
  cost: 0.4,
  notes: 200,
  chords: 10,
  outOfRange: 0,
  outOfRangeSeconds: 0,
  moved: 0,
  registerChangesPerSecond: 0.8,
  splitChords: 0,
  lost: 0,
};

function prediction(lost: number, reasons: Partial<PerformancePrediction['reasons']> = {}): PerformancePrediction {
  return {
    frameRate: 60,
    speed: 1.5,
    notes: 200,
    lost,
    reasons: { short: 0, repeat: 0, register: 0, ...reasons },
    lostNotes: [],
    frameRule: true,
  };
}

describe('arrangement words', () => {
  it.each([
    ['a clean arrangement', CLEAN, '全部在音域内 · 每秒换区 0.8 次 · 不丢音'],
    ['a fold that moves notes', { ...CLEAN, outOfRange: 5, moved: 5 }, '5 个音移八度 · 每秒换区 0.8 次 · 不丢音'],
    [
      'notes out of range without the fold',
      { ...CLEAN, octaveFold: false, outOfRange: 3 },
      '3 个音超出音域 · 每秒换区 0.8 次 · 不丢音',
    ],
    [
      'split chords and lost notes',
      { ...CLEAN, splitChords: 2, lost: 4, registerChangesPerSecond: 2.25 },
      '全部在音域内 · 每秒换区 2.3 次 · 2 个和弦分帧按 · 丢 4 个音',
    ],
  ])('figures of %s', (_, arrangement, words) => {
    expect(arrangementFigures(arrangement)).toBe(words);
  });

  it.each([
    [0, true, '原调 · 等价八度'],
    [5, true, '升 5 个半音 · 等价八度'],
    [-14, false, '降 14 个半音 · 不折叠八度'],
  ])('titles a transposition of %s', (transpose, octaveFold, title) => {
    expect(arrangementTitle({ transpose, octaveFold })).toBe(title);
  });

  it('forecasts the lost notes at the speed with the reasons, largest first', () => {
    expect(lossForecast(prediction(12.2, { short: 3, repeat: 8.6, register: 0.4 }))).toEqual({
      headline: '速度 1.5× 下 12 个音会被吞',
      reasons: ['9 个同一个键连按太快', '3 个按得太短，一帧内就松开'],
    });
    expect(lossForecast(prediction(0.3))).toEqual({ headline: '速度 1.5× 下不丢音', reasons: [] });
  });

  it('names the frame rate the forecast assumed', () => {
    expect(frameWords(prediction(0))).toBe('按游戏每秒 60 帧估算');
    expect(frameWords({ ...prediction(0), frameRule: false })).toBe('按游戏每秒 60 帧估算（未按帧排布）');
  });
});
