// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { fakeDesk, fakeProgram, type DeskAnswer } from '../site/fakes.test-support';

const KEY = 'korrin.clientLogs.v1';
const NATIVE = { arch: 'x86_64', osProductName: 'Debian GNU/Linux 12 (bookworm)' };

async function freshPage() {
  vi.resetModules();
  return import('./device');
}

function storeWarnings(...messages: string[]) {
  const entries = messages.map((message) => ({ level: 'warn', message, count: 1, lastAt: 't', stacks: [] }));
  localStorage.setItem(KEY, JSON.stringify({ appVersion: '0.3.5', entries }));
}

function storedMessages(): string[] {
  return JSON.parse(localStorage.getItem(KEY)!).entries.map((e: { message: string }) => e.message);
}

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__korrin;
  localStorage.clear();
});

describe('describeDevice', () => {
  it('lists its keys in order with the native record and the five colour probes', async () => {
    const program = fakeProgram(null);
    program.invoke.mockImplementation(async () => NATIVE);
    const { describeDevice } = await freshPage();
    const device = await describeDevice();
    expect(Object.keys(device)).toEqual([
      'collectedAt',
      'appVersion',
      'native',
      'nativeError',
      'userAgent',
      'userAgentData',
      'language',
      'languages',
      'hardwareConcurrency',
      'deviceMemory',
      'timezone',
      'devicePixelRatio',
      'screen',
      'window',
      'colorScheme',
      'colorProbes',
    ]);
    expect(device).toMatchObject({ appVersion: '0.3.5', native: NATIVE, nativeError: '', userAgentData: null });
    expect(device.collectedAt).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);
    expect(Object.keys(device.screen)).toEqual(['width', 'height', 'availWidth', 'availHeight', 'colorDepth']);
    expect(device.colorProbes.map((probe) => probe.syntax)).toEqual([
      'oklch(0.705 0.156 55.4)',
      'oklch(70.5% 0.156 55.4)',
      '#ffa600',
      'oklch(from oklch(70.5% 0.156 55.4) l c h / 0.15)',
      'color-mix(in oklab, oklch(70.5% 0.156 55.4) 15%, transparent)',
    ]);
    expect(device.colorProbes[2]).toMatchObject({
      acceptedColor: 'rgb(255, 166, 0)',
      computedBackground: 'rgb(255, 166, 0)',
    });
    expect(Object.keys(device.colorProbes[0])).toEqual([
      'syntax',
      'acceptedColor',
      'acceptedBackground',
      'computedColor',
      'computedBackground',
    ]);
    expect(document.body.children).toHaveLength(0);
  });

  it("keeps the command's failure as text and takes the granted user-agent data", async () => {
    const program = fakeProgram(null);
    program.invoke.mockRejectedValue('no such command');
    vi.stubGlobal('navigator', {
      ...navigator,
      languages: ['zh-CN'],
      userAgentData: {
        brands: [{ brand: 'X', version: '1' }],
        mobile: false,
        platform: 'Linux',
        getHighEntropyValues: async () => ({ platform: 'Linux', bitness: '64', model: 'ignored' }),
      },
    });
    const { describeDevice } = await freshPage();
    const device = await describeDevice();
    expect(device).toMatchObject({ native: null, nativeError: 'no such command' });
    expect(device.userAgentData).toEqual({
      brands: [{ brand: 'X', version: '1' }],
      mobile: false,
      platform: 'Linux',
      bitness: '64',
    });
  });
});

describe('sendReport', () => {
  it('posts the logs and the device and removes what was sent', async () => {
    storeWarnings('one', 'two');
    fakeProgram('desk-1').invoke.mockImplementation(async (cmd: string) =>
      cmd === 'desk_token_get' ? 'desk-1' : NATIVE,
    );
    const desk = fakeDesk(() => ({ body: { success: true } }));
    const { sendReport } = await freshPage();
    await expect(sendReport()).resolves.toBe('已上报');
    expect(desk).toHaveLength(1);
    expect(desk[0]).toMatchObject({ method: 'POST', path: '/api/client/reports' });
    const body = JSON.parse(desk[0].body!);
    expect(Object.keys(body)).toEqual(['appVersion', 'logs', 'device']);
    expect(body.logs).toEqual([
      { level: 'warn', message: 'one', count: 1, lastAt: 't' },
      { level: 'warn', message: 'two', count: 1, lastAt: 't' },
    ]);
    expect(body.device.native).toEqual(NATIVE);
    expect(storedMessages()).toEqual([]);
  });

  it.each<[string, DeskAnswer | Error, string]>([
    ['a refusal with a message', { status: 413, body: { success: false, message: '日志过大' } }, '日志过大'],
    ['a refusal without one', { status: 200, body: { success: false } }, '上报失败'],
    ['an answer that is not JSON', { status: 502, body: '<html>' }, '服务暂时不可用，请稍后重试'],
    ['a network failure', new TypeError('Load failed'), '上报失败'],
  ])('keeps every entry after %s and fails with %j', async (_, answer, text) => {
    storeWarnings('one');
    fakeProgram('desk-1');
    fakeDesk(async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    });
    const { sendReport } = await freshPage();
    await expect(sendReport()).rejects.toThrow(text);
    expect(storedMessages()).toEqual(['one']);
  });
});
