// The service addresses and build facts the native side gives every page at document start.
// Outside the program (Vitest, a plain browser) the local korrin-server's defaults apply.

export interface KorrinSettings {
  /** Main site base URL, no trailing slash. */
  siteBase: string;
  /** Desk service base URL, no trailing slash. */
  deskBase: string;
  /** Daily password service base URL, no trailing slash. */
  dailyBase: string;
  /** Picture host base URL, no trailing slash. */
  picBase: string;
  /** The developer account's ssid. */
  devSsid: string;
  /** The running program's version. */
  appVersion: string;
}

declare global {
  interface Window {
    __KORRIN_SETTINGS__?: Partial<KorrinSettings>;
  }
}

const DEFAULTS: KorrinSettings = {
  siteBase: 'http://127.0.0.1:18080',
  deskBase: 'http://127.0.0.1:18081',
  dailyBase: 'http://127.0.0.1:18082',
  picBase: 'http://127.0.0.1:18083',
  devSsid: '10000001',
  appVersion: '0.3.5',
};

function readSettings(): KorrinSettings {
  const injected = typeof window === 'undefined' ? undefined : window.__KORRIN_SETTINGS__;
  const result = { ...DEFAULTS };
  for (const key of Object.keys(DEFAULTS) as (keyof KorrinSettings)[]) {
    const value = injected?.[key];
    if (typeof value === 'string' && value !== '') result[key] = value;
  }
  return Object.freeze(result);
}

export const settings: KorrinSettings = readSettings();
