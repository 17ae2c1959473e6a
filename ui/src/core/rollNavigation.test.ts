import { describe, expect, it } from 'vitest';

import { overviewView, pannedView, type RollWheel, wheelView } from './rollNavigation';
import { testView as view } from './testNotes';
import { pitchAtY, timeAtX } from './rollGeometry';

const plain: RollWheel = {
  deltaX: 0,
  deltaY: 0,
  deltaMode: 0,
  isCtrl: false,
  isAlt: false,
  isShift: false,
  overKeys: false,
  xPx: 200,
  yPx: 90,
};

describe('the wheel over the roll', () => {
  it.each([
    ['down scrolls down', { deltaY: 36 }, { leftTime: 4, topPitch: 78 }],
    ['a sideways wheel scrolls both ways', { deltaX: 80, deltaY: -18 }, { leftTime: 6, topPitch: 81 }],
    ['Shift scrolls sideways', { deltaY: 80, isShift: true }, { leftTime: 6, topPitch: 80 }],
    ['lines count 32 px', { deltaY: 1, deltaMode: 1, isShift: true }, { leftTime: 4.8, topPitch: 80 }],
  ])('%s', (_, wheel, expected) => {
    const next = wheelView(view, { ...plain, ...wheel });
    expect({ leftTime: next.leftTime, topPitch: next.topPitch }).toEqual(expected);
    expect([next.pxPerTime, next.rowPx]).toEqual([40, 18]);
  });

  it.each([
    ['Ctrl up zooms in', { isCtrl: true, deltaY: -120 }, 40 * 1.15],
    ['Ctrl down zooms out', { isCtrl: true, deltaY: 3 }, 40 / 1.15],
    ['Ctrl wins over Alt', { isCtrl: true, isAlt: true, deltaY: -1 }, 40 * 1.15],
  ])('%s time by one step around the pointer', (_, wheel, pxPerTime) => {
    const next = wheelView(view, { ...plain, ...wheel });
    expect(next.pxPerTime).toBeCloseTo(pxPerTime);
    expect(next.rowPx).toBe(18);
    expect(timeAtX(next, plain.xPx)).toBeCloseTo(timeAtX(view, plain.xPx));
  });

  it.each([
    ['Alt', { isAlt: true }],
    ['the key column', { overKeys: true }],
    ['the key column with Shift', { overKeys: true, isShift: true }],
  ])('%s zooms the rows by one step around the pointer', (_, wheel) => {
    const next = wheelView(view, { ...plain, deltaY: -50, ...wheel });
    expect(next.rowPx).toBeCloseTo(18 * 1.08);
    expect(next.pxPerTime).toBe(40);
    expect(pitchAtY(next, plain.yPx)).toBeCloseTo(pitchAtY(view, plain.yPx));
  });
});

describe('panning and the overview', () => {
  it('keeps the beat and pitch under the middle button as it drags', () => {
    const next = pannedView(view, -80, 36);
    expect(timeAtX(next, 120)).toBeCloseTo(timeAtX(view, 200));
    expect(pitchAtY(next, 126)).toBeCloseTo(pitchAtY(view, 90));
    expect(pannedView(view, 1000, 0).leftTime).toBe(0);
  });

  it.each([
    ['the middle', 400, 32, 16 - 10],
    ['near the start', 50, 32, 0],
    ['left of the strip', -20, 32, 0],
  ])('a press on %s of the overview centres the view there', (_, x, lengthBeats, leftTime) => {
    expect(overviewView(view, x, lengthBeats).leftTime).toBeCloseTo(leftTime);
  });
});
