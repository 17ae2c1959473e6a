// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  NO_DEFAULT_BROWSER,
  NO_DEFAULT_BROWSER_MESSAGE,
  OPEN_FAILED,
  openDefaultAppsSettings,
  openWebAddress,
  restartElevated,
} from './system';

function desktopAnswering(answer: (cmd: string, args: unknown) => Promise<unknown>) {
  const invoke = vi.fn(answer);
  window.__korrin = { invoke, emit: vi.fn(), window: vi.fn(), listen: vi.fn() };
  return invoke;
}

afterEach(() => {
  delete window.__korrin;
  vi.restoreAllMocks();
});

describe('openWebAddress', () => {
  it.each([
    ['NO_DEFAULT_BROWSER', NO_DEFAULT_BROWSER, NO_DEFAULT_BROWSER_MESSAGE],
    ['无法打开浏览器: 系统找不到指定的文件。', NO_DEFAULT_BROWSER, NO_DEFAULT_BROWSER_MESSAGE],
    ['无法打开浏览器: NO APPLICATION IS ASSOCIATED with it', NO_DEFAULT_BROWSER, NO_DEFAULT_BROWSER_MESSAGE],
    ['无法打开浏览器:   Access denied', OPEN_FAILED, 'Access denied'],
    ['无法打开浏览器: ', OPEN_FAILED, '无法打开浏览器'],
    ['不支持的链接', OPEN_FAILED, '不支持的链接'],
  ])('turns %j into %s', async (native, code, message) => {
    desktopAnswering(() => Promise.reject(native));
    await expect(openWebAddress('https://a.b')).rejects.toMatchObject({ code, message });
  });

  it('opens a new tab outside the desktop program', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openWebAddress('https://a.b');
    expect(open).toHaveBeenCalledWith('https://a.b', '_blank', 'noopener,noreferrer');
  });
});

describe('openDefaultAppsSettings', () => {
  it('shows the native text, or a fallback when there is none', async () => {
    desktopAnswering(() => Promise.reject('无法打开系统设置: nope'));
    await expect(openDefaultAppsSettings()).rejects.toThrow('无法打开系统设置: nope');
    desktopAnswering(() => Promise.reject(''));
    await expect(openDefaultAppsSettings()).rejects.toThrow('无法打开系统设置');
  });
});

describe('restartElevated', () => {
  it('closes the performance bubble first and relaunches even when that fails', async () => {
    const invoke = desktopAnswering((cmd) =>
      cmd === 'close_bubble_window' ? Promise.reject('gone') : Promise.resolve(null),
    );
    await restartElevated();
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(['close_bubble_window', 'relaunch_as_admin']);
    expect(invoke.mock.calls[0][1]).toEqual({ id: 'harmonica' });
  });
});
