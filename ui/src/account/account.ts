// The account: restoring the login at start, login in the system browser with polling, logout.
// Logins and logouts are epochs: an answer that belongs to an earlier one is ignored when it
// lands. The desk token is only ever touched through the port's token calls.
import { createStore, type Store } from '../lib/store';
import { wait } from '../lib/wait';

export interface DeskUser {
  nickname?: string;
  ssid?: string | number;
  avatar?: string;
}

export type LoginStatus = 'restoring' | 'signedOut' | 'loggingIn' | 'signedIn';

export interface AccountState {
  status: LoginStatus;
  user: DeskUser | null;
  // The login link to show when the browser could not be opened.
  fallbackUrl: string | null;
  // While a login waits: the code the sign-in form shows too, so the player can tell it is theirs.
  loginCode?: string;
}

export interface DeskAnswer {
  status: number;
  ok: boolean;
  json: unknown;
}

export interface AccountPort {
  desk(path: string, init?: { method?: 'GET' | 'POST'; signal?: AbortSignal }): Promise<DeskAnswer>;
  getToken(): Promise<string | null>;
  // Storing or removing the token starts a new account epoch.
  setToken(token: string): Promise<void>;
  clearToken(): Promise<void>;
  currentEpoch(): number;
  fetchSiteToken(): Promise<unknown>;
  // Rejects with the open wrapper's own error when no browser could be opened.
  openExternal(url: string): Promise<void>;
  isOwnOpenError(error: unknown): boolean;
  bringForward(): Promise<void>;
}

export const POLL_INTERVAL_MS = 1000;
export const POLL_LIMIT_MS = 180_000;
const SERVICE_UNAVAILABLE = '服务暂时不可用，请稍后重试';

class Cancelled extends Error {
  constructor() {
    super('已取消');
  }
}

type Json = Record<string, unknown>;

function asObject(value: unknown): Json | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Json) : null;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function isDeveloper(user: DeskUser | null, devSsid: string): boolean {
  return user !== null && user.ssid !== undefined && String(user.ssid) === devSsid;
}

export interface Account {
  store: Store<AccountState>;
  restore(): Promise<void>;
  // Resolves when signed in, or silently after a cancellation or a time-out the user already
  // had the fallback dialog for; rejects with the text to show otherwise.
  login(): Promise<void>;
  cancelLogin(): void;
  logout(): Promise<void>;
}

export function createAccount(port: AccountPort): Account {
  const store = createStore<AccountState>({ status: 'restoring', user: null, fallbackUrl: null });
  let running: AbortController | null = null;

  const patch = (next: Partial<AccountState>) => store.set((state) => ({ ...state, ...next }));
  const settle = () => patch({ status: store.get().user ? 'signedIn' : 'signedOut', loginCode: undefined });
  const fetchSiteTokenQuietly = () => void port.fetchSiteToken().catch(() => undefined);

  async function restore(): Promise<void> {
    const epoch = port.currentEpoch();
    const token = await port.getToken().catch(() => null);
    const current = () => port.currentEpoch() === epoch && store.get().status === 'restoring';
    if (!token) {
      if (current()) patch({ status: 'signedOut' });
      return;
    }
    let answer: DeskAnswer | null = null;
    try {
      answer = await port.desk('/api/oauth/me');
    } catch {
      answer = null;
    }
    if (!current()) return;
    const json = asObject(answer?.json);
    const user = asObject(json?.user);
    if (answer && answer.ok && json?.success === true && user) {
      patch({ status: 'signedIn', user: user as DeskUser });
      fetchSiteTokenQuietly();
      return;
    }
    // Only the service's word that the token is invalid removes it; an outage keeps it.
    const invalid = answer !== null && (answer.status === 401 || answer.status === 403 || (answer.ok && json !== null));
    if (invalid) await port.clearToken().catch(() => undefined);
    patch({ status: 'signedOut', user: null });
  }

  function cancelLogin(): void {
    running?.abort();
    running = null;
    patch({ fallbackUrl: null });
  }

  async function poll(state: string, signal: AbortSignal): Promise<{ token: string; user: DeskUser }> {
    const deadline = Date.now() + POLL_LIMIT_MS;
    for (;;) {
      if (Date.now() >= deadline) throw new Error('登录超时，请重试');
      let answer: DeskAnswer | null = null;
      try {
        answer = await port.desk(`/api/oauth/status?state=${encodeURIComponent(state)}`, { signal });
      } catch {
        // A failed poll is only a missed round; the next one may get through.
      }
      if (signal.aborted) throw new Cancelled();
      const json = asObject(answer?.json);
      const user = asObject(json?.user);
      if (json?.status === 'ok' && text(json.token) && user) return { token: text(json.token), user: user as DeskUser };
      if (json?.status === 'error') throw new Error(text(json.message) || '登录失败');
      await wait(POLL_INTERVAL_MS, signal, () => new Cancelled());
    }
  }

  async function login(): Promise<void> {
    cancelLogin();
    const controller = new AbortController();
    running = controller;
    const { signal } = controller;
    const epoch = port.currentEpoch();
    patch({ status: 'loggingIn' });
    let browserFailed = false;
    try {
      const answer = await port.desk('/api/oauth/start', { method: 'POST', signal }).catch((error: unknown) => {
        // The network's own failure texts mean nothing to a player.
        throw error instanceof TypeError ? new Error(SERVICE_UNAVAILABLE) : error;
      });
      if (signal.aborted) throw new Cancelled();
      const json = asObject(answer.json);
      if (!json) throw new Error(SERVICE_UNAVAILABLE);
      const authorizeUrl = text(json.authorizeUrl);
      const state = text(json.state);
      if (json.success !== true || !authorizeUrl || !state) throw new Error(text(json.message) || '无法开始登录');
      patch({ loginCode: text(json.loginCode) || undefined });
      try {
        await port.openExternal(authorizeUrl);
      } catch (error) {
        if (!port.isOwnOpenError(error)) throw error;
        browserFailed = true;
        if (!signal.aborted) patch({ fallbackUrl: text(json.shortUrl).trim() || authorizeUrl });
      }
      if (signal.aborted) throw new Cancelled();
      const { token, user } = await poll(state, signal);
      if (port.currentEpoch() !== epoch) throw new Cancelled();
      patch({ fallbackUrl: null });
      await port.setToken(token);
      patch({ user });
      fetchSiteTokenQuietly();
      void port.bringForward().catch(() => undefined);
    } catch (error) {
      const silent =
        error instanceof Cancelled || (browserFailed && error instanceof Error && error.message === '登录超时，请重试');
      if (!silent) throw error instanceof Error ? error : new Error(String(error));
    } finally {
      if (running === controller) running = null;
      // A newer login owns the state; otherwise this one's end leaves logging in.
      if (running === null) settle();
    }
  }

  async function logout(): Promise<void> {
    cancelLogin();
    await port.desk('/api/oauth/logout', { method: 'POST' }).catch(() => undefined);
    await port.clearToken().catch(() => undefined);
    patch({ status: 'signedOut', user: null });
  }

  return { store, restore, login, cancelLogin, logout };
}
