import { describe, expect, it } from 'vitest';

import { defaultChromePrefs, parseChromePrefs, serialiseChromePrefs } from './chromePrefs';

describe('parseChromePrefs', () => {
  it.each([
    ['nothing stored', null, {}],
    ['not JSON', '{tool:', {}],
    ['an array', '["slice"]', {}],
    ['a number', '7', {}],
    [
      'every value set',
      '{"tool":"slice","snap":false,"lead":true,"instrument":"piano","noteNames":true,"noteNameStyle":"solfege"}',
      { tool: 'slice', snap: false, lead: true, instrument: 'piano', noteNames: true, noteNameStyle: 'solfege' },
    ],
    ['an unknown tool and instrument', '{"tool":"erase","instrument":"flute","noteNameStyle":"letters"}', {}],
    ['snap is true unless false', '{"snap":"no"}', { snap: true }],
    ['snap 0 is still true', '{"snap":0}', { snap: true }],
    ['lead is false unless true', '{"lead":"true","noteNames":1}', { lead: false, noteNames: false }],
  ])('%s', (_, text, expected) => {
    expect(parseChromePrefs(text)).toEqual({ ...defaultChromePrefs, ...expected });
  });

  it('reads back what it writes', () => {
    const prefs = { ...defaultChromePrefs, tool: 'select' as const, lead: true };
    expect(parseChromePrefs(serialiseChromePrefs(prefs))).toEqual(prefs);
  });
});
