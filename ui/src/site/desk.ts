// Every direct call to the desk service: the desk token as Authorization, JSON bodies, and the
// renewed token the service may hand back in "X-Desk-Token".
import { settings } from './config';
import { parseAnswer, isOkStatus } from './envelope';
import { currentEpoch, getDeskToken, peekDeskToken, renewDeskToken } from './deskToken';

export interface DeskOptions {
  /** GET unless given. */
  method?: string;
  /** JSON text, or a value that is sent as its JSON text. */
  body?: unknown;
  signal?: AbortSignal;
  /** Sends no desk token (and takes no renewal). */
  anonymous?: boolean;
}

export interface DeskResponse<T> {
  status: number;
  ok: boolean;
  json: T | null;
}

/**
 * Calls the desk service at `path` (relative to its base URL). Resolves with the status and the
 * parsed JSON (null for an empty body); rejects with "服务暂时不可用，请稍后重试" when the body is
 * not JSON, and with the fetch's Error when the network fails.
 */
export async function deskRequest<T = unknown>(path: string, options: DeskOptions = {}): Promise<DeskResponse<T>> {
  const epoch = currentEpoch();
  const token = options.anonymous ? null : await getDeskToken();
  const headers: Record<string, string> = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  let body: string | undefined;
  if (options.body !== undefined) {
    body = typeof options.body === 'string' ? options.body : JSON.stringify(options.body);
    headers['Content-Type'] = 'application/json';
  }
  const response = await fetch(settings.deskBase + path, {
    method: options.method ?? 'GET',
    headers,
    body,
    signal: options.signal,
  });
  const renewed = response.headers.get('X-Desk-Token');
  // A renewal meant for an account that has since logged out (or been replaced) is ignored.
  if (renewed && token && epoch === currentEpoch() && renewed !== peekDeskToken()) {
    await renewDeskToken(renewed).catch(() => undefined);
  }
  const json = parseAnswer(await response.text()) as T | null;
  return { status: response.status, ok: isOkStatus(response.status), json };
}
