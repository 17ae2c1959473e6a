// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fakeDesk, fakeProgram, settle, tokenAnswer, type DeskAnswer } from './fakes.test-support';

// Each test starts with a fresh page: no token in memory, epoch 0.
async function freshPage() {
  vi.resetModules();
  return {
    ...(await import('./site')),
    ...(await import('./siteToken')),
    ...(await import('./deskToken')),
    ...(await import('./desk')),
  };
}

const EXPIRED_401 = { status: 401, body: '{"success":false,"error":"invalid_token","message":"登录已失效"}' };
const OK = { status: 200, body: '{"success":true,"data":1}' };

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-01-01T00:00:00Z'));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__korrin;
  localStorage.clear();
});

describe('siteRequest', () => {
  it('sends the method upper-cased, the body as JSON text and the bearer site token', async () => {
    const program = fakeProgram('desk-1', () => OK);
    fakeDesk(() => tokenAnswer('site-1'));
    const { siteRequest } = await freshPage();
    const answer = await siteRequest('post', '/api/harmonica/like', { songId: 'a' });
    expect(answer).toEqual({ status: 200, ok: true, json: { success: true, data: 1 }, text: OK.body });
    expect(program.siteCalls).toEqual([
      { method: 'POST', path: '/api/harmonica/like', authorization: 'Bearer site-1', body: '{"songId":"a"}' },
    ]);
  });

  it('sends an anonymous request without a token and without asking the desk service', async () => {
    const program = fakeProgram('desk-1', () => ({ status: 200, body: '' }));
    const desk = fakeDesk(() => tokenAnswer('site-1'));
    const { siteRequest } = await freshPage();
    const answer = await siteRequest(undefined, '/api/home/weekly-fair', undefined, { anonymous: true });
    expect(answer.json).toBeNull();
    expect(program.siteCalls[0]).toMatchObject({ method: 'GET', authorization: '', body: null });
    expect(desk).toEqual([]);
  });

  it.each([
    ['invalid_token', EXPIRED_401],
    ['未登录', { status: 401, body: '{"message":"未登录"}' }],
    ['已失效', { status: 401, body: '{"error":"x","message":"令牌已失效"}' }],
  ])('after a 401 saying %s refreshes the token once and repeats once', async (_, expired) => {
    const answers = [expired, expired, OK];
    const program = fakeProgram('desk-1', () => answers.shift()!);
    let issued = 0;
    const desk = fakeDesk(() => tokenAnswer(`site-${++issued}`));
    const { siteRequest } = await freshPage();
    const answer = await siteRequest('GET', '/api/harmonica/mine');
    expect(answer.status).toBe(401);
    expect(desk.map((call) => call.path)).toEqual(['/api/oauth/upstream-token', '/api/oauth/upstream-token?refresh=1']);
    expect(program.siteCalls.map((call) => call.authorization)).toEqual(['Bearer site-1', 'Bearer site-2']);
  });

  it('keeps the refreshed token for the next request', async () => {
    const answers = [EXPIRED_401, OK, OK];
    const program = fakeProgram('desk-1', () => answers.shift()!);
    let issued = 0;
    fakeDesk(() => tokenAnswer(`site-${++issued}`));
    const { siteRequest } = await freshPage();
    expect((await siteRequest('GET', '/api/a')).status).toBe(200);
    await siteRequest('GET', '/api/b');
    expect(program.siteCalls.map((call) => call.authorization)).toEqual([
      'Bearer site-1',
      'Bearer site-2',
      'Bearer site-2',
    ]);
  });

  it.each([
    ['a 401 with another reason', { status: 401, body: '{"error":"insufficient_scope"}' }],
    ['a 403', { status: 403, body: '{"error":"invalid_token"}' }],
  ])('returns %s without a retry', async (_, answer) => {
    const program = fakeProgram('desk-1', () => answer);
    const desk = fakeDesk(() => tokenAnswer('site-1'));
    const { siteRequest } = await freshPage();
    expect((await siteRequest('GET', '/api/a')).ok).toBe(false);
    expect(program.siteCalls).toHaveLength(1);
    expect(desk).toHaveLength(1);
  });

  it('fails with the service-unavailable text when the site answers something that is not JSON', async () => {
    fakeProgram('desk-1', () => ({ status: 502, body: '<html>bad gateway</html>' }));
    fakeDesk(() => tokenAnswer('site-1'));
    const { siteRequest } = await freshPage();
    await expect(siteRequest('GET', '/api/a')).rejects.toThrow('服务暂时不可用，请稍后重试');
  });

  it("passes the program's refusal on as an Error", async () => {
    const program = fakeProgram('desk-1');
    program.invoke.mockRejectedValueOnce('路径不被允许');
    const { siteRequest } = await freshPage();
    await expect(siteRequest('GET', '/apix', undefined, { anonymous: true })).rejects.toThrow('路径不被允许');
  });
});

describe('siteUpload', () => {
  it('sends the files as byte lists, authenticated, with the same single retry', async () => {
    const answers = [EXPIRED_401, OK];
    const program = fakeProgram('desk-1', () => answers.shift()!);
    let issued = 0;
    fakeDesk(() => tokenAnswer(`site-${++issued}`));
    const { siteUpload } = await freshPage();
    const file = { field: 'file', filename: 'a.mid', mime: 'audio/midi', data: new Uint8Array([77, 84]) };
    const answer = await siteUpload('/api/harmonica/upload', [{ name: 'title', value: 'T' }], [file]);
    expect(answer.ok).toBe(true);
    expect(program.siteCalls).toHaveLength(2);
    expect(program.siteCalls[1]).toEqual({
      path: '/api/harmonica/upload',
      authorization: 'Bearer site-2',
      fields: [{ name: 'title', value: 'T' }],
      files: [{ field: 'file', filename: 'a.mid', mime: 'audio/midi', data: [77, 84] }],
    });
  });
});

describe('getSiteToken', () => {
  it('serves requests made together with one token fetch', async () => {
    fakeProgram('desk-1', () => OK);
    let release!: () => void;
    const desk = fakeDesk(() => new Promise<DeskAnswer>((resolve) => (release = () => resolve(tokenAnswer('s')))));
    const { siteRequest } = await freshPage();
    const both = Promise.all([siteRequest('GET', '/api/a'), siteRequest('GET', '/api/b')]);
    await settle();
    release();
    await both;
    expect(desk).toHaveLength(1);
  });

  it.each([
    [29_000, 2],
    [31_000, 1],
  ])('with the token %i ms from its expiry makes %i fetches in all', async (leftMs, fetches) => {
    let issued = 0;
    const desk = fakeDesk(() => tokenAnswer(`site-${++issued}`, Date.now() + 60_000));
    fakeProgram('desk-1');
    const { getSiteToken } = await freshPage();
    await getSiteToken();
    vi.setSystemTime(Date.now() + 60_000 - leftMs);
    await getSiteToken();
    expect(desk).toHaveLength(fetches);
  });

  it('assumes 50 minutes when the service names no usable expiry', async () => {
    const desk = fakeDesk(() => tokenAnswer('site-1', 0));
    fakeProgram('desk-1');
    const { getSiteToken } = await freshPage();
    await getSiteToken();
    vi.setSystemTime(Date.now() + 3_000_000 - 31_000);
    await getSiteToken();
    expect(desk).toHaveLength(1);
    vi.setSystemTime(Date.now() + 2_000);
    await getSiteToken();
    expect(desk).toHaveLength(2);
  });

  it.each<[string, DeskAnswer, string]>([
    ['a 401 without a message', { status: 401, body: { success: false } }, '登录已失效'],
    ['a 401 with a message', { status: 401, body: { message: '请重新登录' } }, '请重新登录'],
    ['an expired login in the message', { status: 400, body: { message: '令牌登录已失效了' } }, '令牌登录已失效了'],
    ['a refusal with a message', { status: 500, body: { message: '维护中' } }, '维护中'],
    ['a refusal without one', { status: 500, body: {} }, '服务暂时不可用，请稍后重试'],
    ['success without a token', { status: 200, body: { success: true } }, '服务暂时不可用，请稍后重试'],
    ['an answer that is not JSON', { status: 200, body: 'oops' }, '服务暂时不可用，请稍后重试'],
  ])('fails on %s with %j', async (_, answer, text) => {
    fakeDesk(() => answer);
    fakeProgram('desk-1');
    const { getSiteToken } = await freshPage();
    await expect(getSiteToken()).rejects.toThrow(text);
  });

  it('does not keep a token fetched for an account that logged out meanwhile', async () => {
    let release!: () => void;
    let issued = 0;
    const desk = fakeDesk((call) =>
      call.headers.Authorization === 'Bearer desk-1'
        ? new Promise<DeskAnswer>((resolve) => (release = () => resolve(tokenAnswer(`old-${++issued}`))))
        : tokenAnswer(`new-${++issued}`),
    );
    fakeProgram('desk-1');
    const { getSiteToken, setDeskToken, peekSiteToken } = await freshPage();
    const pending = getSiteToken();
    await settle();
    await setDeskToken('desk-2');
    release();
    expect(await pending).toBe('new-2');
    expect(peekSiteToken()).toBe('new-2');
    expect(desk.map((call) => call.headers.Authorization)).toEqual(['Bearer desk-1', 'Bearer desk-2']);
  });
});

describe('deskRequest', () => {
  it('sends the desk token when one is stored and Content-Type only with a body', async () => {
    const desk = fakeDesk(() => ({ body: { success: true } }));
    fakeProgram('desk-1');
    const { deskRequest, clearDeskToken } = await freshPage();
    await deskRequest('/api/oauth/me');
    await deskRequest('/api/client/reports', { method: 'POST', body: { a: 1 } });
    await clearDeskToken();
    await deskRequest('/api/oauth/start', { method: 'POST' });
    expect(desk.map(({ method, headers, body }) => [method, headers, body])).toEqual([
      ['GET', { Authorization: 'Bearer desk-1' }, undefined],
      ['POST', { Authorization: 'Bearer desk-1', 'Content-Type': 'application/json' }, '{"a":1}'],
      ['POST', {}, undefined],
    ]);
  });

  it('keeps a renewed desk token without dropping the site token', async () => {
    fakeDesk((call) =>
      call.path.startsWith('/api/oauth/upstream-token')
        ? tokenAnswer('site-1')
        : { body: { success: true }, headers: { 'X-Desk-Token': 'desk-2' } },
    );
    const program = fakeProgram('desk-1');
    const { deskRequest, getSiteToken, peekSiteToken } = await freshPage();
    await getSiteToken();
    await deskRequest('/api/oauth/me');
    expect(program.store.token).toBe('desk-2');
    expect(peekSiteToken()).toBe('site-1');
  });

  it('ignores a renewal that lands after a logout', async () => {
    let release!: () => void;
    fakeDesk(
      () =>
        new Promise<DeskAnswer>(
          (resolve) => (release = () => resolve({ body: {}, headers: { 'X-Desk-Token': 'desk-2' } })),
        ),
    );
    const program = fakeProgram('desk-1');
    const { deskRequest, clearDeskToken, getDeskToken } = await freshPage();
    const pending = deskRequest('/api/harmonica/wishes');
    await settle();
    await clearDeskToken();
    release();
    await pending;
    expect(program.store.token).toBeNull();
    expect(await getDeskToken()).toBeNull();
  });

  it('fails with the service-unavailable text on an answer that is not JSON', async () => {
    fakeDesk(() => ({ status: 200, body: '<html>' }));
    fakeProgram(null);
    const { deskRequest } = await freshPage();
    await expect(deskRequest('/api/oauth/me')).rejects.toThrow('服务暂时不可用，请稍后重试');
  });
});

describe('the desk token store', () => {
  it('moves a legacy token out of local storage into the protected store', async () => {
    localStorage.setItem('desk_user_token', 'legacy');
    const program = fakeProgram(null);
    const { getDeskToken } = await freshPage();
    expect(await getDeskToken()).toBe('legacy');
    expect(program.store.token).toBe('legacy');
    expect(localStorage.getItem('desk_user_token')).toBeNull();
  });

  it('keeps the legacy copy for the next start when the protected store refuses it', async () => {
    localStorage.setItem('desk_user_token', 'legacy');
    const program = fakeProgram(null);
    program.invoke.mockRejectedValueOnce('no secret service');
    const { getDeskToken } = await freshPage();
    expect(await getDeskToken()).toBe('legacy');
    expect(localStorage.getItem('desk_user_token')).toBe('legacy');
  });

  it('reads the store once and starts a new epoch on every login and logout', async () => {
    const program = fakeProgram('desk-1');
    const { getDeskToken, setDeskToken, clearDeskToken, currentEpoch } = await freshPage();
    await Promise.all([getDeskToken(), getDeskToken()]);
    expect(program.invoke.mock.calls.filter(([cmd]) => cmd === 'desk_token_get')).toHaveLength(1);
    await setDeskToken('desk-2');
    expect(currentEpoch()).toBe(1);
    await clearDeskToken();
    expect(currentEpoch()).toBe(2);
    expect(await getDeskToken()).toBeNull();
  });
});
