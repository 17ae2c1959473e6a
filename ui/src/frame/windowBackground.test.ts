// @vitest-environment jsdom
import { afterEach, expect, test, vi } from 'vitest';

import mainStart from '../../inline/main-start.js?raw';
import { firstPaint, rememberWindowBackground } from './windowBackground';

function fakeDesktop() {
  const invoke = vi.fn(async () => null);
  const windowOp = vi.fn(async () => null);
  window.__korrin = { invoke, emit: vi.fn(), window: windowOp, listen: () => () => undefined };
  return { invoke, windowOp };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete (window as { __korrin?: unknown }).__korrin;
  document.documentElement.className = '';
  document.body.replaceChildren();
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

function startMainPage() {
  const starter = document.createElement('script');
  starter.dataset.entry = '/assets/index.js';
  vi.spyOn(document, 'currentScript', 'get').mockReturnValue(starter);
  new Function(mainStart)();
}

// The class change reaches the page's observers and promises a few microtasks later.
const settle = () => new Promise((resolve) => setTimeout(resolve));

const entryLoaded = () => document.querySelector('script[type="module"][src="/assets/index.js"]') !== null;

test('the page keeps its own background, and the later work waits, until it tells the window it has painted; the entry loads after the window has repainted', async () => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
  const { windowOp } = fakeDesktop();
  const laterWork = vi.fn();
  document.documentElement.className = 'until-painted';
  void firstPaint().then(laterWork);
  startMainPage();
  vi.advanceTimersToNextFrame();
  await settle();
  expect(windowOp).not.toHaveBeenCalled();
  expect(laterWork).not.toHaveBeenCalled();
  expect(document.documentElement.classList.contains('until-painted')).toBe(true);
  vi.advanceTimersToNextFrame();
  await settle();
  expect(windowOp).toHaveBeenCalledWith('painted', {});
  expect(laterWork).toHaveBeenCalled();
  expect(document.documentElement.classList.contains('until-painted')).toBe(false);
  // The window's answer came; the entry waits for the page's next frame to have reached it.
  vi.advanceTimersToNextFrame();
  expect(entryLoaded()).toBe(false);
  vi.advanceTimersToNextFrame();
  expect(entryLoaded()).toBe(true);
});

test('a window that gets no frames loads its entry after 500 ms all the same, once, and tells the window only when it paints', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout'] });
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) => frames.push(frame));
  const { windowOp } = fakeDesktop();
  document.documentElement.className = 'until-painted';
  startMainPage();
  vi.advanceTimersByTime(499);
  expect(entryLoaded()).toBe(false);
  vi.advanceTimersByTime(1);
  expect(entryLoaded()).toBe(true);
  expect(windowOp).not.toHaveBeenCalled();
  expect(document.documentElement.classList.contains('until-painted')).toBe(true);
  // The frames come once the window is shown.
  while (frames.length > 0) frames.shift()!(0);
  expect(windowOp).toHaveBeenCalledWith('painted', {});
  await vi.advanceTimersByTimeAsync(1);
  while (frames.length > 0) frames.shift()!(0);
  expect(document.querySelectorAll('script[type="module"]')).toHaveLength(1);
});
