// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { emit } from '../../bridge';
import { followTheme, pickTheme, readStoredTheme, themeStore } from './theme';

let systemDark = false;
const systemListeners = new Set<() => void>();

function setSystemDark(dark: boolean) {
  systemDark = dark;
  systemListeners.forEach((listener) => listener());
}

const isDark = () => document.documentElement.classList.contains('dark');

let stop = () => {};
beforeEach(() => {
  vi.stubGlobal('matchMedia', () => ({
    get matches() {
      return systemDark;
    },
    addEventListener: (_: string, listener: () => void) => systemListeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => systemListeners.delete(listener),
  }));
});

afterEach(() => {
  stop();
  systemListeners.clear();
  vi.unstubAllGlobals();
  localStorage.clear();
  document.documentElement.className = '';
});

describe('the theme', () => {
  it.each([
    [null, 'dark'],
    ['blue', 'dark'],
    ['light', 'light'],
    ['system', 'system'],
  ])('stored %j reads as %j', (stored, theme) => {
    if (stored !== null) localStorage.setItem('theme', stored);
    expect(readStoredTheme()).toBe(theme);
  });

  it('follows the system live only while the theme is "system"', () => {
    localStorage.setItem('theme', 'system');
    stop = followTheme();
    expect(isDark()).toBe(false);
    setSystemDark(true);
    expect(isDark()).toBe(true);
    pickTheme('light');
    setSystemDark(false);
    setSystemDark(true);
    expect(isDark()).toBe(false);
  });

  it('stores and sends a pick, and adopts a pick from the event without sending it again', async () => {
    stop = followTheme();
    const heard: unknown[] = [];
    const { listen } = await import('../../bridge');
    const unlisten = listen('app-theme-changed', ({ payload }) => heard.push(payload));
    pickTheme('light');
    expect([localStorage.getItem('theme'), isDark(), heard]).toEqual(['light', false, ['light']]);
    await emit('app-theme-changed', 'dark');
    expect([localStorage.getItem('theme'), isDark(), themeStore.get()]).toEqual(['dark', true, 'dark']);
    expect(heard).toEqual(['light', 'dark']);
    await emit('app-theme-changed', 'blue');
    expect(themeStore.get()).toBe('dark');
    unlisten();
  });

  it("applies another window's stored pick and ignores invalid values", () => {
    stop = followTheme();
    window.dispatchEvent(new StorageEvent('storage', { key: 'theme', newValue: 'light' }));
    expect(isDark()).toBe(false);
    window.dispatchEvent(new StorageEvent('storage', { key: 'theme', newValue: 'pink' }));
    expect(isDark()).toBe(false);
  });
});
