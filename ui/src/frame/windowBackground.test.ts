// @vitest-environment jsdom
import { afterEach, expect, test, vi } from 'vitest';

import { firstPaint, rememberWindowBackground, reportPainted } from './windowBackground';

function fakeDesktop() {
  const invoke = vi.fn(async () => null);
  const windowOp = vi.fn(async () => null);
  window.__korrin = { invoke, emit: vi.fn(), window: windowOp, listen: () => () => undefined };
  return { invoke, windowOp };
}

afterEach(() => {
  delete (window as { __korrin?: unknown }).__korrin;
  document.documentElement.className = '';
});

test('the window hears of each change of appearance once, and of nothing else', async () => {
  const { invoke } = fakeDesktop();
  document.documentElement.className = 'until-painted dark';
  rememberWindowBackground();
  const root = document.documentElement.classList;
  root.remove('until-painted');
  await Promise.resolve();
  root.toggle('dark', false);
  await Promise.resolve();
  root.toggle('dark', false);
  root.add('other');
  await Promise.resolve();
  expect(invoke.mock.calls).toEqual([
    ['remember_window_background', { dark: true }],
    ['remember_window_background', { dark: false }],
  ]);
});

test('the page keeps its own background, and the later work waits, until it tells the window it has painted', async () => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
  const { windowOp } = fakeDesktop();
  const laterWork = vi.fn();
  void firstPaint.then(laterWork);
  document.documentElement.className = 'until-painted';
  reportPainted();
  vi.advanceTimersToNextFrame();
  await Promise.resolve();
  expect(windowOp).not.toHaveBeenCalled();
  expect(laterWork).not.toHaveBeenCalled();
  expect(document.documentElement.classList.contains('until-painted')).toBe(true);
  vi.advanceTimersToNextFrame();
  await Promise.resolve();
  expect(windowOp).toHaveBeenCalledWith('painted', {});
  expect(laterWork).toHaveBeenCalled();
  expect(document.documentElement.classList.contains('until-painted')).toBe(false);
  vi.useRealTimers();
});
