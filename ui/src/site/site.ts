// Every main-site call of the pages goes through the program (`site_http`,
// `site_http_multipart`), authenticated with the site access token unless anonymous. An
// answer saying the token expired gets one fresh token and one repeat; the second answer is final.
import { invoke, type Bytes } from '../bridge';
import { asError, type MultipartField, type MultipartFile, type SiteHttpResponse } from './commands';
import { isOkStatus, parseAnswer, textMember } from './envelope';
import { dropSiteToken, getSiteToken } from './siteToken';

export interface SiteResponse<T> {
  status: number;
  ok: boolean;
  /** The parsed body; null when the body was empty. */
  json: T | null;
  text: string;
}

/** A file part; `data` may be a byte array or the list of byte values. */
export interface UploadFile {
  field: string;
  filename: string;
  mime: string;
  data: Uint8Array | Bytes;
}

const EXPIRY_MARKERS = ['invalid_token', '未登录', '已失效'];

function saysTokenExpired(status: number, json: unknown): boolean {
  if (status !== 401) return false;
  const text = `${textMember(json, 'error') ?? ''} ${textMember(json, 'message') ?? ''}`;
  return EXPIRY_MARKERS.some((marker) => text.includes(marker));
}

async function authorization(anonymous: boolean, refresh: boolean): Promise<string> {
  return anonymous ? '' : `Bearer ${await getSiteToken({ refresh })}`;
}

async function send<T>(call: () => Promise<SiteHttpResponse>): Promise<SiteResponse<T>> {
  let answer: SiteHttpResponse;
  try {
    answer = await call();
  } catch (reason) {
    throw asError(reason);
  }
  const json = parseAnswer(answer.body) as T | null;
  return { status: answer.status, ok: isOkStatus(answer.status), json, text: answer.body };
}

async function withOneRefresh<T>(
  anonymous: boolean,
  attempt: (authorization: string) => Promise<SiteResponse<T>>,
): Promise<SiteResponse<T>> {
  const first = await attempt(await authorization(anonymous, false));
  if (anonymous || !saysTokenExpired(first.status, first.json)) return first;
  dropSiteToken();
  return attempt(await authorization(false, true));
}

/**
 * Calls the main site: `method` (any case, GET by default) on `path` ("/api/…" with its query),
 * `body` as JSON text or a value sent as its JSON text. Non-2xx answers resolve; rejects with
 * the program's error text, with "服务暂时不可用，请稍后重试" when the body is not JSON, and with
 * the site token's failure.
 */
export function siteRequest<T = unknown>(
  method: string | undefined,
  path: string,
  body?: unknown,
  { anonymous = false }: { anonymous?: boolean } = {},
): Promise<SiteResponse<T>> {
  const args = {
    method: (method || 'GET').toUpperCase(),
    path,
    body: body === undefined || body === null ? null : typeof body === 'string' ? body : JSON.stringify(body),
  };
  return withOneRefresh(anonymous, (auth) => send<T>(() => invoke('site_http', { ...args, authorization: auth })));
}

/** A main-site call as a feature takes it, so a test can hand the feature a fake site. */
export type SiteCall = (method: string, path: string, body?: unknown) => Promise<SiteResponse<unknown>>;

export const siteCall: SiteCall = (method, path, body) => siteRequest(method, path, body);

/** Uploads text fields and files as one multipart form, always authenticated. */
export function siteUpload<T = unknown>(
  path: string,
  fields: MultipartField[],
  files: UploadFile[],
): Promise<SiteResponse<T>> {
  const parts: MultipartFile[] = files.map((file) => ({ ...file, data: Array.from(file.data) }));
  return withOneRefresh(false, (auth) =>
    send<T>(() => invoke('site_http_multipart', { path, authorization: auth, fields, files: parts })),
  );
}
