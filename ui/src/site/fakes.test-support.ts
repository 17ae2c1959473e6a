// Test doubles for the site routines: a desk service behind a fake fetch, and the program's
// bridge with a desk token store and a main site.
import { vi } from 'vitest';

export interface DeskAnswer {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
}

export interface DeskCall {
  path: string;
  method: string;
  headers: Record<string, string>;
  body: string | undefined;
}

type DeskRoute = (call: DeskCall) => DeskAnswer | Promise<DeskAnswer>;

/** Replaces fetch with a desk service answering through `route`; returns the calls it saw. */
export function fakeDesk(route: DeskRoute): DeskCall[] {
  const calls: DeskCall[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
    const call: DeskCall = {
      path: url.replace(/^https?:\/\/[^/]+/, ''),
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body as string | undefined,
    };
    calls.push(call);
    const answer = await route(call);
    const text = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body ?? null);
    return new Response(text, { status: answer.status ?? 200, headers: answer.headers });
  });
  return calls;
}

/** A token answer of the desk service. */
export function tokenAnswer(accessToken: string, expiresAt?: number): DeskAnswer {
  return { body: { success: true, accessToken, expiresAt } };
}

export interface FakeProgram {
  invoke: ReturnType<typeof vi.fn>;
  /** The protected store's content. */
  store: { token: string | null };
  /** Arguments of every `site_http` call. */
  siteCalls: Record<string, unknown>[];
}

/** Installs a bridge whose desk token store holds `token` and whose main site answers `site`. */
export function fakeProgram(
  token: string | null,
  site: (args: Record<string, unknown>) => { status: number; body: string } = () => ({
    status: 200,
    body: '{"success":true}',
  }),
): FakeProgram {
  const store = { token };
  const siteCalls: Record<string, unknown>[] = [];
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
    switch (cmd) {
      case 'desk_token_get':
        return store.token;
      case 'desk_token_set':
        store.token = args.token as string;
        return null;
      case 'desk_token_clear':
        store.token = null;
        return null;
      case 'site_http':
      case 'site_http_multipart':
        siteCalls.push(args);
        return site(args);
      default:
        throw `unknown command ${cmd}`;
    }
  });
  window.__korrin = { invoke, emit: vi.fn(), window: vi.fn(), listen: vi.fn() };
  return { invoke, store, siteCalls };
}

/** Lets every pending promise callback run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}
