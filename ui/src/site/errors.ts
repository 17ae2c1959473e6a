// The texts the site's callers show for a failed answer.
import { textMember } from './envelope';

const EXPIRED = '登录已失效';

function firstPresent(body: unknown, keys: readonly string[], fallback: string): string {
  for (const key of keys) {
    const text = textMember(body, key);
    if (text !== undefined) return text;
  }
  return fallback;
}

/** The song lists, the song lookup and the upload: an expired login first, then the answer's own words. */
export function siteErrorText(body: unknown, fallback: string): string {
  if (textMember(body, 'error') === 'invalid_token' || textMember(body, 'message') === EXPIRED) {
    return EXPIRED;
  }
  return firstPresent(body, ['message', 'error_description', 'error'], fallback);
}

/** The comment calls: the longer explanation first, and no special case for an expired login. */
export function commentErrorText(body: unknown, fallback: string): string {
  return firstPresent(body, ['error_description', 'message', 'error'], fallback);
}
