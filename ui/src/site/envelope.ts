// The answer shape both back ends use, and the reading rules every caller shares.

/** The JSON object the main site and the desk service answer with. */
export interface Envelope<T = unknown> {
  success?: boolean;
  data?: T;
  message?: string;
  error?: string;
  error_description?: string;
  code?: string | number;
}

/** What the user sees when a service answers something that is not JSON. */
export const SERVICE_UNAVAILABLE = '服务暂时不可用，请稍后重试';

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isOkStatus(status: number): boolean {
  return status >= 200 && status <= 299;
}

/** A call succeeded only when the status is 2xx and the envelope says `success: true`. */
export function isOk(status: number, body: unknown): boolean {
  return isOkStatus(status) && isObject(body) && body.success === true;
}

/** A member of an answer when it is a non-empty string. */
export function textMember(body: unknown, key: string): string | undefined {
  if (!isObject(body)) return undefined;
  const value = body[key];
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Parses an answer's text: an empty body gives null, text that is not JSON fails. */
export function parseAnswer(text: string): unknown {
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new Error(SERVICE_UNAVAILABLE);
  }
}
