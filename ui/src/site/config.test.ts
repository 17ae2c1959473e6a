// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest';

afterEach(() => {
  delete window.__KORRIN_SETTINGS__;
});

it('takes the injected settings and the local defaults for what is missing or not text', async () => {
  window.__KORRIN_SETTINGS__ = { siteBase: 'https://site.example', devSsid: 7 as unknown as string, appVersion: '' };
  vi.resetModules();
  const { settings } = await import('./config');
  expect(settings).toEqual({
    siteBase: 'https://site.example',
    deskBase: 'http://127.0.0.1:18081',
    dailyBase: 'http://127.0.0.1:18082',
    picBase: 'http://127.0.0.1:18083',
    devSsid: '10000001',
    appVersion: '0.3.5',
  });
  expect(Object.isFrozen(settings)).toBe(true);
});
