import { describe, expect, it, vi } from 'vitest';

import { CHECK_INTERVAL_MS, UpdateChecker, type CheckerDeps } from './checker';
import { fetchVersionAnswers, type Fetch } from './desk-version';
import { SNOOZE_KEY, SNOOZE_MS, isSnoozed, snooze } from './snooze';
import { compareVersions } from './version';

describe('compareVersions', () => {
  it.each([
    ['1.10.0', '1.9.9', 1],
    ['2.0', '2', 0],
    ['1.2.3-beta', '1.2.3', 0],
    ['1.2', '1.2.0', 0],
    ['1.2.0+7', '1.2.0', 1],
    ['v2', '1', -1],
    ['0.9', '0.10', -1],
  ])('%s against %s', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

class MemoryStore {
  values = new Map<string, string>();
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.values.set(key, value);
  }
}

describe('snooze', () => {
  it('holds exactly the snoozed version until its time is up', () => {
    const store = new MemoryStore();
    snooze(store, '1.3.0', 1000);
    expect(JSON.parse(store.getItem(SNOOZE_KEY)!)).toEqual({ version: '1.3.0', until: 1000 + SNOOZE_MS });
    expect(isSnoozed(store, '1.3.0', 1000 + SNOOZE_MS - 1)).toBe(true);
    expect(isSnoozed(store, '1.3.0', 1000 + SNOOZE_MS)).toBe(false);
    expect(isSnoozed(store, '1.3.1', 2000)).toBe(false);
    for (const broken of ['{', 'null', '{"version":"1.3.0","until":"9"}']) {
      store.setItem(SNOOZE_KEY, broken);
      expect(isSnoozed(store, '1.3.0', 0)).toBe(false);
    }
  });
});

// A desk service answering from a table of paths; anything else is a network failure.
function desk(answers: Record<string, unknown>): Fetch & { calls: string[] } {
  const calls: string[] = [];
  const fetcher = async (url: string) => {
    calls.push(url);
    const path = url.replace('http://desk', '');
    if (!(path in answers)) throw new TypeError('Failed to fetch');
    const answer = answers[path];
    return new Response(typeof answer === 'string' ? answer : JSON.stringify(answer), {
      status: 200,
    });
  };
  return Object.assign(fetcher, { calls });
}

const CHECK = '/api/client/version/check?version=1.2.0';
const LATEST = '/api/client/version/latest';
const newer = {
  version: '1.3.0',
  downloadUrl: 'https://dl/k.run',
  changelog: 'a\nb',
  sha256: 'f'.repeat(64),
  size: 5000,
};

describe('fetchVersionAnswers', () => {
  it('asks both at once and takes the latest answer before the check answer', async () => {
    const fetcher = desk({
      [CHECK]: { success: true, data: { allowed: true, latest: { version: '1.2.5' } } },
      [LATEST]: { success: true, data: newer },
    });
    const answers = await fetchVersionAnswers(fetcher, 'http://desk', '1.2.0');
    expect(fetcher.calls.sort()).toEqual([`http://desk${CHECK}`, `http://desk${LATEST}`].sort());
    expect(answers).toEqual({ check: { allowed: true, latest: { version: '1.2.5' } }, latest: newer });
  });

  it.each([
    ['success false', { success: false, data: {} }],
    ['no data', { success: true }],
    ['not JSON', '<html>'],
  ])('a check answer with %s counts as none', async (_, answer) => {
    const answers = await fetchVersionAnswers(
      desk({ [CHECK]: answer, [LATEST]: { success: true, data: newer } }),
      'http://desk',
      '1.2.0',
    );
    expect(answers.check).toBeNull();
    expect(answers.latest).toEqual(newer);
  });
});

function harness(answers: Record<string, unknown>, invoke?: CheckerDeps['invoke']) {
  const store = new MemoryStore();
  const timers: Array<() => void> = [];
  const progress: Array<(payload: unknown) => void> = [];
  const unlisten = vi.fn();
  let now = 1_000_000;
  const fetcher = desk(answers);
  const deps: CheckerDeps = {
    runningVersion: '1.2.0',
    fetchAnswers: () => fetchVersionAnswers(fetcher, 'http://desk', '1.2.0'),
    store,
    now: () => now,
    setInterval: (run, ms) => {
      expect(ms).toBe(CHECK_INTERVAL_MS);
      timers.push(run);
      return timers.length;
    },
    clearInterval: vi.fn(),
    invoke: invoke ?? vi.fn(async () => null),
    listen: async (_event, handler) => {
      progress.push(handler);
      return unlisten;
    },
  };
  const checker = new UpdateChecker(deps);
  return {
    checker,
    store,
    fetcher,
    progress,
    unlisten,
    deps,
    // Five minutes pass: the periodic check runs and its answers arrive.
    tick: async () => {
      now += CHECK_INTERVAL_MS;
      timers.forEach((run) => run());
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
  };
}

const allowed = (latest: unknown, ok = true) => ({
  [CHECK]: { success: true, data: { allowed: ok, latest: null } },
  [LATEST]: { success: true, data: latest },
});

describe('UpdateChecker', () => {
  it('offers a newer version with the snooze box, and the periodic check respects the snooze', async () => {
    const h = harness(allowed(newer));
    expect(await h.checker.check(false)).toBe('prompt');
    expect(h.checker.state.prompt).toEqual({ kind: 'update', latest: newer, offerSnooze: true });
    h.checker.setSnoozeTicked(true);
    h.checker.later();
    expect(h.checker.state.prompt).toBeNull();
    expect(isSnoozed(h.store, '1.3.0', h.deps.now())).toBe(true);

    expect(await h.checker.check(false)).toBe('none');
    // The settings page ignores the snooze and never offers it.
    expect(await h.checker.checkFromSettings()).toBeNull();
    expect(h.checker.state.prompt).toEqual({ kind: 'update', latest: newer, offerSnooze: false });
  });

  it('prompts at once for a version newer than the snoozed one', async () => {
    const h = harness(allowed({ ...newer, version: '1.4.0' }));
    snooze(h.store, '1.3.0', h.deps.now());
    expect(await h.checker.check(false)).toBe('prompt');
  });

  it('blocks when the running version is no longer allowed, snoozed or not', async () => {
    const h = harness(allowed({ version: '1.2.0' }, false));
    snooze(h.store, '1.2.0', h.deps.now());
    await h.checker.check(false);
    expect(h.checker.state.prompt).toEqual({ kind: 'blocked', latest: { version: '1.2.0' } });
  });

  it('tells the settings page what it found', async () => {
    expect(await harness(allowed({ version: '1.2.0' })).checker.checkFromSettings()).toBe('已是最新版本');
    expect(await harness({ [LATEST]: { success: true, data: newer } }).checker.checkFromSettings()).toBe(
      '检查更新失败',
    );
    // Without a check answer the periodic check changes nothing.
    const h = harness({ [LATEST]: { success: true, data: newer } });
    expect(await h.checker.check(false)).toBe('failed');
    expect(h.checker.state.prompt).toBeNull();
  });

  it('checks at start and every five minutes, keeping a prompt that shows the same version', async () => {
    const h = harness(allowed(newer));
    const stop = h.checker.start();
    await vi.waitFor(() => expect(h.checker.state.prompt).not.toBeNull());
    h.checker.setSnoozeTicked(true);
    await h.tick();
    expect(h.fetcher.calls).toHaveLength(4);
    expect(h.checker.state.snoozeTicked).toBe(true);
    stop();
    expect(h.deps.clearInterval).toHaveBeenCalledWith(1);
  });

  it('downloads with progress, snoozes when ticked, then hands over', async () => {
    let finishDownload: (path: string) => void = () => undefined;
    const invoke = vi.fn(async (command: string) =>
      command === 'download_app_update'
        ? new Promise((resolve) => {
            finishDownload = resolve;
          })
        : null,
    );
    const h = harness(allowed(newer), invoke);
    await h.checker.check(false);
    h.checker.setSnoozeTicked(true);
    const accepted = h.checker.accept();
    await vi.waitFor(() => expect(h.progress).toHaveLength(1));
    h.progress[0]({ received: 2500, total: 5000, fraction: 0.5 });
    expect(h.checker.state).toMatchObject({ downloading: true, progress: 0.5 });
    // A second click and the periodic check leave the running download alone.
    void h.checker.accept();
    h.fetcher.calls.length = 0;
    await h.checker.check(false);
    expect(h.checker.state.progress).toBe(0.5);
    finishDownload('/cache/korrin-tool/updates/1.3.0-k.run');
    await accepted;
    expect(invoke.mock.calls).toEqual([
      ['download_app_update', { url: newer.downloadUrl, version: '1.3.0', sha256: newer.sha256, size: 5000 }],
      ['launch_app_update', { installerPath: '/cache/korrin-tool/updates/1.3.0-k.run', version: '1.3.0' }],
    ]);
    expect(isSnoozed(h.store, '1.3.0', h.deps.now())).toBe(true);
    expect(h.unlisten).toHaveBeenCalledOnce();
  });

  it.each([
    [new Error('安装包校验失败'), '安装包校验失败'],
    [new Error(''), '下载更新失败'],
    [undefined, '下载更新失败'],
  ])('shows a failed download (%s) and returns the button to its label', async (failure, text) => {
    const h = harness(
      allowed(newer),
      vi.fn(async () => {
        throw failure;
      }),
    );
    await h.checker.check(false);
    await h.checker.accept();
    expect(h.checker.state).toMatchObject({ downloading: false, progress: 0, error: text });
    expect(h.unlisten).toHaveBeenCalledOnce();
    expect(h.checker.state.prompt).not.toBeNull();
  });
});
