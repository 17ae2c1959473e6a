// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import bootstrap from '../inline/theme-bootstrap.js?raw';

function startPage(stored: string | null, systemDark: boolean) {
  document.documentElement.className = '';
  if (stored === null) localStorage.removeItem('theme');
  else localStorage.setItem('theme', stored);
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: systemDark && query.includes('dark') }));
  new Function(bootstrap)();
  return document.documentElement.classList.contains('dark');
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('theme bootstrap', () => {
  it.each([
    [null, false, true],
    ['dark', false, true],
    ['light', true, false],
    ['system', true, true],
    ['system', false, false],
  ])('theme %j with a dark system %j starts dark: %j', (stored, systemDark, dark) => {
    expect(startPage(stored, systemDark)).toBe(dark);
  });

  it('starts without the dark class when storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage unavailable');
    });
    expect(startPage(null, true)).toBe(false);
  });
});
