// The desk token, kept by the program's protected store and mirrored here in memory, and the
// account epoch: every login and logout starts a new one, so answers that were already on their
// way for the previous account can be recognised and ignored.
import { invoke, NOT_IN_DESKTOP } from '../bridge';
import './commands';

/** Where older versions kept the token, in clear; moved into the protected store once. */
export const LEGACY_TOKEN_KEY = 'desk_user_token';

let cached: string | null = null;
let loading: Promise<string | null> | null = null;
let epoch = 0;

function readLegacy(): string | null {
  try {
    return localStorage.getItem(LEGACY_TOKEN_KEY);
  } catch {
    return null;
  }
}

// Outside the program there is no protected store: the token lives in memory for the page.
async function storeNatively(token: string | null): Promise<void> {
  try {
    if (token === null) await invoke('desk_token_clear', {});
    else await invoke('desk_token_set', { token });
  } catch (error) {
    if (error !== NOT_IN_DESKTOP) throw error;
  }
}

async function load(): Promise<string | null> {
  const legacy = readLegacy();
  if (legacy) {
    // The clear copy goes only once the protected store holds the token.
    await storeNatively(legacy);
    localStorage.removeItem(LEGACY_TOKEN_KEY);
    return legacy;
  }
  if (legacy === '') localStorage.removeItem(LEGACY_TOKEN_KEY);
  const stored = await invoke('desk_token_get', {}).catch(() => null);
  return stored || null;
}

/** The stored desk token, or null; the first call reads the store (and moves a legacy token). */
export function getDeskToken(): Promise<string | null> {
  if (loading === null) {
    const started = epoch;
    loading = load()
      .catch(() => readLegacy() || null)
      .then((token) => {
        // A login or logout that happened meanwhile already decided the token.
        if (started === epoch) cached = token;
        return cached;
      });
  }
  return loading;
}

/** The token as far as this page knows it, without asking the store (for redaction). */
export function peekDeskToken(): string | null {
  return cached;
}

/** The account epoch: it changes with every login and logout. */
export function currentEpoch(): number {
  return epoch;
}

/** Starts a new account epoch; answers started before it are ignored when they land. */
export function bumpEpoch(): number {
  epoch += 1;
  return epoch;
}

function settle(token: string | null): void {
  cached = token;
  loading = Promise.resolve(token);
}

/** Stores the token of a new login: a new epoch, so the cached site access token is forgotten. */
export async function setDeskToken(token: string): Promise<void> {
  bumpEpoch();
  settle(token);
  await storeNatively(token);
}

/** Removes the token (logout, or a rejected account check): a new epoch as well. */
export async function clearDeskToken(): Promise<void> {
  bumpEpoch();
  settle(null);
  await storeNatively(null);
}

/** Keeps a token the desk service renewed; the account and its epoch stay the same. */
export async function renewDeskToken(token: string): Promise<void> {
  settle(token);
  await storeNatively(token);
}
