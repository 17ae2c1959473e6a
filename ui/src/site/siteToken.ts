// The main site's access token, fetched from the desk service and kept in page memory only.
// One fetch serves every caller that needs a token meanwhile; a fetch that started before the
// latest login or logout is not kept, and its callers ask again for the current account.
import { deskRequest } from './desk';
import { currentEpoch } from './deskToken';
import { isObject, isOkStatus, SERVICE_UNAVAILABLE, textMember } from './envelope';

/** A cached token is used until this long before it expires. */
const REUSE_MARGIN_MS = 30_000;
/** The lifetime assumed when the desk service names no expiry. */
const DEFAULT_LIFETIME_MS = 3_000_000;
const EXPIRED = '登录已失效';

interface CachedToken {
  token: string;
  expiresAtMs: number;
  epoch: number;
}

interface Flight {
  epoch: number;
  promise: Promise<string>;
}

let cached: CachedToken | null = null;
let flight: Flight | null = null;

class StaleAccount extends Error {}

async function fetchToken(refresh: boolean, epoch: number): Promise<string> {
  const path = '/api/oauth/upstream-token' + (refresh ? '?refresh=1' : '');
  const { status, json } = await deskRequest(path);
  if (epoch !== currentEpoch()) throw new StaleAccount();
  const token = textMember(json, 'accessToken');
  if (isOkStatus(status) && isObject(json) && json.success === true && token !== undefined) {
    const expiresAt = json.expiresAt;
    const expiresAtMs = typeof expiresAt === 'number' && expiresAt > 0 ? expiresAt : Date.now() + DEFAULT_LIFETIME_MS;
    cached = { token, expiresAtMs, epoch };
    return token;
  }
  const message = textMember(json, 'message');
  if (status === 401 || message?.includes(EXPIRED)) throw new Error(message ?? EXPIRED);
  throw new Error(message ?? SERVICE_UNAVAILABLE);
}

/**
 * The site access token for the signed-in account. Reuses the cached one until 30 s before its
 * expiry and joins a fetch already running, unless `refresh` forces a new one ("?refresh=1").
 * Rejects with "登录已失效", the service's message, or "服务暂时不可用，请稍后重试".
 */
export async function getSiteToken({ refresh = false }: { refresh?: boolean } = {}): Promise<string> {
  const epoch = currentEpoch();
  if (!refresh && cached?.epoch === epoch && Date.now() < cached.expiresAtMs - REUSE_MARGIN_MS) {
    return cached.token;
  }
  let current = !refresh && flight?.epoch === epoch ? flight : null;
  if (current === null) {
    const started: Flight = { epoch, promise: fetchToken(refresh, epoch) };
    flight = current = started;
    const release = () => {
      if (flight === started) flight = null;
    };
    started.promise.then(release, release);
  }
  try {
    return await current.promise;
  } catch (error) {
    if (error instanceof StaleAccount) return getSiteToken({ refresh });
    throw error;
  }
}

/** Forgets the cached token (the site said it expired). */
export function dropSiteToken(): void {
  cached = null;
}

/** The cached token as far as this page knows it (for redaction). */
export function peekSiteToken(): string | null {
  return cached?.token ?? null;
}
