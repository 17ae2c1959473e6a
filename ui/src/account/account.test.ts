import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createAccount, type AccountPort, type DeskAnswer } from './account';

class OpenFailure extends Error {}

const USER = { nickname: '小明', ssid: '10000001', avatar: '' };

// A desk service whose answers the test decides, path by path.
function fakeDesk(answers: Record<string, (path: string) => DeskAnswer | Promise<DeskAnswer>>) {
  let token: string | null = null;
  let epoch = 0;
  const calls: string[] = [];
  const port: AccountPort = {
    desk: vi.fn(async (path: string) => {
      calls.push(path);
      const key = Object.keys(answers).find((prefix) => path.startsWith(prefix));
      if (!key) throw new Error(`unexpected ${path}`);
      return answers[key](path);
    }),
    getToken: async () => token,
    setToken: async (t) => {
      token = t;
      epoch += 1;
    },
    clearToken: async () => {
      token = null;
      epoch += 1;
    },
    currentEpoch: () => epoch,
    fetchSiteToken: vi.fn(async () => 'site'),
    openExternal: vi.fn(async () => undefined),
    isOwnOpenError: (error) => error instanceof OpenFailure,
    bringForward: vi.fn(async () => undefined),
  };
  return { port, calls, token: () => token, setStoredToken: (t: string) => (token = t) };
}

const json = (body: unknown, status = 200): DeskAnswer => ({ status, ok: status >= 200 && status < 300, json: body });
const started =
  (state = 's1') =>
  () =>
    json({
      success: true,
      authorizeUrl: 'http://desk/authorize',
      shortUrl: ' http://desk/s ',
      state,
      loginCode: 'K7QM',
    });
const pending = () => json({ status: 'pending' });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('login', () => {
  it('signs in once the poll says ok, stores the token and brings the window forward', async () => {
    let polls = 0;
    const desk = fakeDesk({
      '/api/oauth/start': started(),
      '/api/oauth/status': () => (++polls < 3 ? pending() : json({ status: 'ok', token: 'eyJdesk', user: USER })),
    });
    const account = createAccount(desk.port);
    const login = account.login();
    expect(account.store.get().status).toBe('loggingIn');
    await vi.advanceTimersByTimeAsync(1000);
    expect(account.store.get().loginCode).toBe('K7QM');
    await vi.advanceTimersByTimeAsync(1000);
    await login;
    expect(account.store.get()).toEqual({ status: 'signedIn', user: USER, fallbackUrl: null, loginCode: undefined });
    expect(desk.token()).toBe('eyJdesk');
    expect(desk.calls).toEqual(['/api/oauth/start', ...Array(3).fill('/api/oauth/status?state=s1')]);
    expect(desk.port.fetchSiteToken).toHaveBeenCalledOnce();
    expect(desk.port.bringForward).toHaveBeenCalledOnce();
  });

  it.each([
    ['an "error" status with its message', { status: 'error', message: '授权被拒绝' }, '授权被拒绝'],
    ['an "error" status without one', { status: 'error' }, '登录失败'],
  ])('fails on %s', async (_, answer, message) => {
    const desk = fakeDesk({ '/api/oauth/start': started(), '/api/oauth/status': () => json(answer) });
    const account = createAccount(desk.port);
    await expect(account.login()).rejects.toThrow(message);
    expect(account.store.get().status).toBe('signedOut');
  });

  it.each([
    ['a refusal with a message', () => json({ success: false, message: '维护中' }), '维护中'],
    ['an answer without a state', () => json({ success: true, authorizeUrl: 'http://a' }), '无法开始登录'],
    ['an answer that is not JSON', () => json(null, 502), '服务暂时不可用，请稍后重试'],
    ['an unreachable service', () => Promise.reject(new TypeError('Load failed')), '服务暂时不可用，请稍后重试'],
  ])('cannot start on %s', async (_, answer, message) => {
    const desk = fakeDesk({ '/api/oauth/start': answer });
    await expect(createAccount(desk.port).login()).rejects.toThrow(message);
  });

  it('times out after 180 s of pending polls', async () => {
    const desk = fakeDesk({ '/api/oauth/start': started(), '/api/oauth/status': pending });
    const account = createAccount(desk.port);
    const login = account.login();
    const outcome = expect(login).rejects.toThrow('登录超时，请重试');
    await vi.advanceTimersByTimeAsync(180_000);
    await outcome;
    expect(desk.calls.filter((path) => path.startsWith('/api/oauth/status'))).toHaveLength(180);
    expect(account.store.get().status).toBe('signedOut');
  });

  it('a restart cancels the old poll, whose late answer changes nothing', async () => {
    const desk = fakeDesk({
      '/api/oauth/start': (() => {
        let n = 0;
        return () => started(`s${++n}`)();
      })(),
      '/api/oauth/status': (path) =>
        path.endsWith('s2') ? json({ status: 'ok', token: 'second', user: USER }) : pending(),
    });
    const account = createAccount(desk.port);
    const first = account.login();
    await vi.advanceTimersByTimeAsync(1500);
    const second = account.login();
    await expect(first).resolves.toBeUndefined();
    await second;
    await vi.advanceTimersByTimeAsync(5000);
    expect(desk.calls.filter((path) => path.endsWith('s1'))).toHaveLength(2);
    expect([desk.token(), account.store.get().status]).toEqual(['second', 'signedIn']);
  });

  it('without a browser shows the short link and keeps polling; a later time-out is silent', async () => {
    let authorised = false;
    const desk = fakeDesk({
      '/api/oauth/start': started(),
      '/api/oauth/status': () => (authorised ? json({ status: 'ok', token: 't', user: USER }) : pending()),
    });
    vi.mocked(desk.port.openExternal).mockRejectedValue(new OpenFailure('no browser'));
    const account = createAccount(desk.port);
    const login = account.login();
    await vi.advanceTimersByTimeAsync(3000);
    expect(account.store.get().fallbackUrl).toBe('http://desk/s');
    authorised = true;
    await vi.advanceTimersByTimeAsync(1000);
    await login;
    expect(account.store.get()).toMatchObject({ status: 'signedIn', fallbackUrl: null });

    authorised = false;
    const again = account.login();
    await vi.advanceTimersByTimeAsync(180_000);
    await expect(again).resolves.toBeUndefined();
    expect(account.store.get().status).toBe('signedIn');
  });

  it('closing the fallback dialog cancels the login silently', async () => {
    const desk = fakeDesk({ '/api/oauth/start': started(), '/api/oauth/status': pending });
    vi.mocked(desk.port.openExternal).mockRejectedValue(new OpenFailure('no browser'));
    const account = createAccount(desk.port);
    const login = account.login();
    await vi.advanceTimersByTimeAsync(2000);
    account.cancelLogin();
    await expect(login).resolves.toBeUndefined();
    expect(account.store.get()).toEqual({ status: 'signedOut', user: null, fallbackUrl: null });
    const polls = desk.calls.length;
    await vi.advanceTimersByTimeAsync(5000);
    expect(desk.calls).toHaveLength(polls);
  });
});

describe('restore', () => {
  it.each([
    ['a good answer', json({ success: true, user: USER }), 'signedIn', 'kept'],
    ['401', json({ success: false, error: 'invalid_token' }, 401), 'signedOut', 'removed'],
    ['403', json({ success: false }, 403), 'signedOut', 'removed'],
    ['2xx without a user', json({ success: true }), 'signedOut', 'removed'],
    ['a 5xx', json({ success: false }, 503), 'signedOut', 'kept'],
    ['a 2xx that is not JSON', json(null), 'signedOut', 'kept'],
  ])('on %s becomes %s with the token %s', async (_, answer, status, token) => {
    const desk = fakeDesk({ '/api/oauth/me': () => answer });
    desk.setStoredToken('stored');
    const account = createAccount(desk.port);
    await account.restore();
    expect(account.store.get().status).toBe(status);
    expect(desk.token()).toBe(token === 'kept' ? 'stored' : null);
  });

  it('keeps the token when the service cannot be reached, and signs out without one', async () => {
    const desk = fakeDesk({ '/api/oauth/me': () => Promise.reject(new Error('network')) });
    desk.setStoredToken('stored');
    const account = createAccount(desk.port);
    await account.restore();
    expect([account.store.get().status, desk.token()]).toEqual(['signedOut', 'stored']);

    const empty = fakeDesk({});
    const fresh = createAccount(empty.port);
    await fresh.restore();
    expect([fresh.store.get().status, empty.calls]).toEqual(['signedOut', []]);
  });
});

describe('logout', () => {
  it('tells the service, removes the token and ignores a restore answer that lands afterwards', async () => {
    let answerMe: (answer: DeskAnswer) => void = () => {};
    const desk = fakeDesk({
      '/api/oauth/me': () => new Promise((resolve) => (answerMe = resolve)),
      '/api/oauth/logout': () => Promise.reject(new Error('offline')),
    });
    desk.setStoredToken('stored');
    const account = createAccount(desk.port);
    const restoring = account.restore();
    await vi.advanceTimersByTimeAsync(0);
    await account.logout();
    answerMe(json({ success: true, user: USER }));
    await restoring;
    expect([account.store.get().status, desk.token()]).toEqual(['signedOut', null]);
    expect(desk.calls).toContain('/api/oauth/logout');
  });
});
