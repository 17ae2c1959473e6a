// The program's theme: stored under "theme", applied as the "dark" class of the document, the
// same in every window. A pick is sent to every window; a window that hears of a pick (event or
// another window's storage write) applies it without sending it on.
import { emit, listen } from '../../bridge';
import { createStore } from '../../lib/store';
import { readKey, writeKey } from '../../lib/storage';

export type Theme = 'light' | 'dark' | 'system';

const THEME_KEY = 'theme';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export function isTheme(value: unknown): value is Theme {
  return value === 'light' || value === 'dark' || value === 'system';
}

export function readStoredTheme(): Theme {
  const stored = readKey(THEME_KEY);
  return isTheme(stored) ? stored : 'dark';
}

function systemPrefersDark(): boolean {
  try {
    return matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

export function isDarkTheme(theme: Theme): boolean {
  return theme === 'dark' || (theme === 'system' && systemPrefersDark());
}

export const themeStore = createStore<Theme>(readStoredTheme());

function apply(theme: Theme): void {
  themeStore.set(theme);
  document.documentElement.classList.toggle('dark', isDarkTheme(theme));
}

function adopt(theme: Theme): void {
  writeKey(THEME_KEY, theme);
  apply(theme);
}

// The user's pick in this window.
export function pickTheme(theme: Theme): void {
  adopt(theme);
  emit('app-theme-changed', theme).catch(() => undefined);
}

// Applies the stored theme and follows the system, other windows and the event; returns the
// way to stop following.
export function followTheme(): () => void {
  apply(readStoredTheme());
  const stops: Array<() => void> = [];
  try {
    const query = matchMedia(DARK_QUERY);
    const onSystem = () => {
      if (themeStore.get() === 'system') apply('system');
    };
    query.addEventListener('change', onSystem);
    stops.push(() => query.removeEventListener('change', onSystem));
  } catch {
    // No media queries: the system preference is not followed.
  }
  const onStorage = (event: StorageEvent) => {
    if (event.key === THEME_KEY && isTheme(event.newValue)) apply(event.newValue);
  };
  window.addEventListener('storage', onStorage);
  stops.push(() => window.removeEventListener('storage', onStorage));
  stops.push(
    listen<unknown>('app-theme-changed', ({ payload }) => {
      if (isTheme(payload)) adopt(payload);
    }),
  );
  return () => stops.forEach((stop) => stop());
}
