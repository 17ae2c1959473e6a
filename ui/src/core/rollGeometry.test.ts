import { describe, expect, it } from 'vitest';

import { areaAt, overviewX, type RollLayout, type RollView, rowAtY, rowsInSight, yOfPitch } from './rollGeometry';

const editor: RollLayout = { keyColumnPx: 58, overviewPx: 26, rulerPx: 20 };
const scoreView: RollLayout = { keyColumnPx: 36, overviewPx: 28, rulerPx: 18 };

describe('the roll geometry', () => {
  it.each([
    [editor, 100, 25, 'overview'],
    [editor, 100, 26, 'ruler'],
    [editor, 57, 46, 'keys'],
    [editor, 58, 46, 'roll'],
    [scoreView, 35, 45, 'ruler'],
    [scoreView, 35, 46, 'keys'],
    [scoreView, 36, 100, 'roll'],
  ] as const)('a point of a %o layout at (%i, %i) is in the %s', (layout, x, y, area) => {
    expect(areaAt(layout, x, y)).toBe(area);
  });

  // The score view's rows are 12 px with row 80 at the top: its top edge is pitch 81.
  const view: RollView = {
    leftTime: 0,
    pxPerTime: 72,
    topPitch: 81,
    rowPx: 12,
    widthPx: 600,
    heightPx: 242,
    window: { low: 60, high: 97 },
  };

  it('finds rows by height, a row owning its top edge, and the rows in sight', () => {
    expect([rowAtY(view, 0), rowAtY(view, 11.9), rowAtY(view, 12)]).toEqual([80, 80, 79]);
    expect(yOfPitch(view, 79)).toBe(12);
    // 242 px show 20 rows and 2 px of the 21st.
    expect(rowsInSight(view, 0)).toEqual({ top: 80, bottom: 60 });
    expect(rowsInSight(view, 62)).toEqual({ top: 80, bottom: 62 });
    expect(rowsInSight({ ...view, topPitch: 80.5 }, 0)).toEqual({ top: 80, bottom: 60 });
  });

  it('places times in the overview across the roll', () => {
    expect(overviewX(view, 5, 20)).toBe(150);
  });
});
