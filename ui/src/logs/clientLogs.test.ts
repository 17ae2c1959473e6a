// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LogEntry } from './logStore';

const KEY = 'korrin.clientLogs.v1';
let uninstall: (() => void) | undefined;

// A fresh page with the capture installed; the console prints nothing in tests.
async function freshPage() {
  vi.resetModules();
  const printed = { warn: vi.fn(), error: vi.fn() };
  Object.assign(console, printed);
  const logs = await import('./clientLogs');
  uninstall = logs.installLogCapture();
  return { ...logs, printed };
}

function stored(): { appVersion: string; entries: LogEntry[] } {
  return JSON.parse(localStorage.getItem(KEY)!);
}

function entry(message: string, extra: Partial<LogEntry> = {}): LogEntry {
  return { level: 'warn', message, count: 1, lastAt: '2026-01-01T00:00:00.000Z', stacks: [], ...extra };
}

function storeWith(entries: unknown[], appVersion = '0.3.5') {
  localStorage.setItem(KEY, JSON.stringify({ appVersion, entries }));
}

const realConsole = { warn: console.warn, error: console.error };

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-01-01T00:00:00Z'));
});

afterEach(() => {
  uninstall?.();
  uninstall = undefined;
  Object.assign(console, realConsole);
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.doUnmock('../site/deskToken');
  vi.doUnmock('../site/siteToken');
  localStorage.clear();
});

describe('the client log store', () => {
  it('counts 300 identical warnings in one entry', async () => {
    const { logEntries } = await freshPage();
    for (let i = 0; i < 300; i++) console.warn('slow frame');
    expect(logEntries()).toHaveLength(1);
    expect(logEntries()[0]).toMatchObject({ level: 'warn', message: 'slow frame', count: 300 });
    expect(stored().entries[0].count).toBe(300);
  });

  it('keeps the last 200 of 250 distinct errors', async () => {
    const { logEntries } = await freshPage();
    for (let i = 0; i < 250; i++) console.error(`failure ${i}`);
    const messages = logEntries().map((e) => e.message);
    expect(messages).toHaveLength(200);
    expect(messages[0]).toBe('failure 50');
    expect(messages[199]).toBe('failure 249');
  });

  it('lets a ninth stack replace the one seen longest ago', async () => {
    const { logEntries } = await freshPage();
    const raise = (stack: string) => {
      const error = new Error('boom');
      error.stack = stack;
      console.error(error);
      vi.setSystemTime(Date.now() + 1000);
    };
    for (let i = 1; i <= 8; i++) raise(`stack ${i}`);
    raise('stack 1');
    raise('stack 9');
    const stacks = logEntries()[0].stacks;
    expect(stacks.map((s) => s.stack)).toEqual([
      'stack 1',
      'stack 9',
      'stack 3',
      'stack 4',
      'stack 5',
      'stack 6',
      'stack 7',
      'stack 8',
    ]);
    expect(stacks[0].count).toBe(2);
    expect(logEntries()[0].count).toBe(10);
  });

  it.each([
    ['a bearer value', 'Bearer abcDEF123-._~+/xyz==', 'Bearer [redacted]'],
    ['a JSON web token', 'eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl', '[redacted-jwt]'],
  ])('redacts %s before cutting the message to 1500 characters', async (_, secret, replacement) => {
    const { logEntries } = await freshPage();
    const head = 'x'.repeat(1490) + ' ';
    console.warn(head + secret);
    const { message } = logEntries()[0];
    expect(message).toBe((head + replacement).slice(0, 1500));
    expect(message).not.toContain(secret.slice(7, 12));
  });

  it('keeps the last 100 entries and writes once more when the storage is full', async () => {
    storeWith(Array.from({ length: 150 }, (_, i) => entry(`old ${i}`)));
    const { logEntries } = await freshPage();
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    console.warn('new');
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(stored().entries).toHaveLength(100);
    expect(logEntries()).toHaveLength(100);
    expect(logEntries()[99].message).toBe('new');

    setItem.mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    console.warn('newer');
    expect(setItem).toHaveBeenCalledTimes(4);
  });

  it('starts empty after a version change and writes the empty store', async () => {
    storeWith([entry('from 0.3.4')], '0.3.4');
    const { logEntries } = await freshPage();
    expect(logEntries()).toEqual([]);
    expect(stored()).toEqual({ appVersion: '0.3.5', entries: [] });
  });

  it('keeps the serialised store under 512 KB by dropping the oldest entries', async () => {
    const { logEntries } = await freshPage();
    for (let i = 0; i < 60; i++) {
      const error = new Error(`e${i}`);
      error.stack = `${i}`.padEnd(2999, '栈');
      console.error(error);
    }
    const size = new TextEncoder().encode(localStorage.getItem(KEY)!).length;
    expect(size).toBeLessThan(512 * 1024);
    expect(logEntries().at(-1)!.message).toBe('e59');
    expect(logEntries()[0].message).not.toBe('e0');
  });

  it('adds to what the other page wrote instead of overwriting it', async () => {
    const { logEntries } = await freshPage();
    console.warn('here');
    storeWith([...stored().entries, entry('from the editor')]);
    console.warn('here');
    expect(logEntries().map((e) => [e.message, e.count])).toEqual([
      ['here', 2],
      ['from the editor', 1],
    ]);
  });

  it('follows the other page through storage events', async () => {
    const { logEntries, subscribeLogs } = await freshPage();
    const seen = vi.fn();
    subscribeLogs(seen);
    storeWith([entry('from the editor')]);
    window.dispatchEvent(new StorageEvent('storage', { key: KEY }));
    expect(seen).toHaveBeenCalled();
    expect(logEntries()[0].message).toBe('from the editor');
  });

  it('loads valid entries, converts the older single stack and drops the rest', async () => {
    storeWith([
      entry('ok', { stacks: Array.from({ length: 10 }, (_, i) => ({ stack: `s${i}`, count: 1, lastAt: 't' })) }),
      { level: 'warn', message: 'older form', count: 3, lastAt: 't', stack: 'at f' },
      { level: 'info', message: 'wrong level', count: 1, lastAt: 't' },
      { level: 'warn', message: '', count: 1, lastAt: 't' },
      { level: 'warn', message: 'no count', count: 0, lastAt: 't' },
      { level: 'warn', message: 'no time', count: 1 },
    ]);
    const { logEntries } = await freshPage();
    expect(logEntries().map((e) => e.message)).toEqual(['ok', 'older form']);
    expect(logEntries()[0].stacks).toHaveLength(8);
    expect(logEntries()[1].stacks).toEqual([{ stack: 'at f', count: 3, lastAt: 't' }]);
  });

  it('starts empty on an unreadable store', async () => {
    localStorage.setItem(KEY, '{not json');
    const { logEntries } = await freshPage();
    expect(logEntries()).toEqual([]);
  });

  it('removes only the entries a report carried', async () => {
    const { buildReport, removeSent, logEntries } = await freshPage();
    console.warn('sent');
    console.warn('changed later');
    const body = buildReport({ os: 'x' });
    vi.setSystemTime(Date.now() + 1000);
    console.warn('changed later');
    console.warn('new');
    removeSent(body.logs);
    expect(logEntries().map((e) => [e.message, e.count])).toEqual([
      ['changed later', 2],
      ['new', 1],
    ]);
  });
});

describe('redaction', () => {
  it.each([
    ['authorization: bearer abc.def', 'authorization: Bearer [redacted]'],
    [
      '{"token":"t1","accessToken":"a\\"2","authorization":"Basic x","other":"keep"}',
      '{"token":"[redacted]","accessToken":"[redacted]","authorization":"[redacted]","other":"keep"}',
    ],
    ['url ?t=desk-token-1234 and site-token-5678', 'url ?t=[redacted] and [redacted]'],
  ])('%s', async (logged, kept) => {
    fakeTokens('desk-token-1234', 'site-token-5678');
    const { logEntries } = await freshPage();
    console.warn(logged);
    expect(logEntries()[0].message).toBe(kept);
  });

  it('also redacts stacks and objects logged as JSON', async () => {
    const { logEntries } = await freshPage();
    const error = new Error('request failed');
    error.stack = 'Error: request failed\n  sent Bearer abc123';
    console.error('call', { url: '/x', token: 'secret-value' }, error);
    expect(logEntries()[0].message).toBe('call {"url":"/x","token":"[redacted]"} request failed');
    expect(logEntries()[0].stacks[0].stack).toBe('Error: request failed\n  sent Bearer [redacted]');
  });
});

// The page's current tokens, as the site routines would hold them.
function fakeTokens(desk: string, site: string) {
  vi.doMock('../site/deskToken', () => ({ peekDeskToken: () => desk }));
  vi.doMock('../site/siteToken', () => ({ peekSiteToken: () => site }));
}

describe('capture', () => {
  it('records uncaught errors and unhandled rejections', async () => {
    const { logEntries } = await freshPage();
    window.dispatchEvent(new ErrorEvent('error', { message: '' }));
    const rejection = (reason: unknown) => {
      const event = new Event('unhandledrejection') as PromiseRejectionEvent;
      Object.defineProperty(event, 'reason', { value: reason });
      window.dispatchEvent(event);
    };
    rejection(new Error('lost'));
    rejection({ code: 7 });
    rejection(undefined);
    expect(logEntries().map((e) => [e.level, e.message])).toEqual([
      ['error', 'Script error'],
      ['error', 'lost'],
      ['error', '{"code":7}'],
      ['error', 'Unhandled rejection'],
    ]);
  });

  it('still prints through the console and records nothing for an empty message', async () => {
    const { logEntries, printed, installLogCapture } = await freshPage();
    installLogCapture();
    console.warn('once');
    expect(logEntries()[0].count).toBe(1);
    expect(printed.warn).toHaveBeenCalledTimes(1);
    console.warn('', null, undefined, '   ');
    expect(logEntries()).toHaveLength(1);
    expect(printed.warn).toHaveBeenCalledWith('', null, undefined, '   ');
  });
});
