// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { frameRateArg, frameRateStore, parseFrameRate, readFrameRate, writeFrameRate } from './frameRate';

describe('frame rate setting', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['', { rate: null }],
    [' 30 ', { rate: 30 }],
    ['0', { rate: 0 }],
    ['59.94', { rate: 59.94 }],
    ['0.5', { error: '帧率要在 1 到 1000 之间，或填 0 不按帧排布' }],
    ['1001', { error: '帧率要在 1 到 1000 之间，或填 0 不按帧排布' }],
    ['fast', { error: '帧率要在 1 到 1000 之间，或填 0 不按帧排布' }],
  ])('reads %j', (text, meaning) => {
    expect(parseFrameRate(text)).toEqual(meaning);
  });

  it("is stored, sent, and cleared back to the game's own rate", () => {
    writeFrameRate(30);
    expect(readFrameRate()).toBe(30);
    expect(frameRateStore.get()).toBe(30);
    expect(frameRateArg()).toEqual({ frameRate: 30 });
    writeFrameRate(null);
    expect(readFrameRate()).toBeNull();
    expect(frameRateArg()).toEqual({});
  });

  it('ignores a hand-edited value out of range', () => {
    localStorage.setItem('harmonica_frame_rate', '5000');
    expect(readFrameRate()).toBeNull();
  });
});
