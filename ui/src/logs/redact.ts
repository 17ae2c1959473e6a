// What never reaches the log store: bearer values, JSON web tokens, the members that carry
// credentials, and the page's current tokens wherever they appear.

const BEARER = /Bearer\s+[A-Za-z0-9\-._~+/]+=*/gi;
const JWT = /eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}/g;
// "token": "…", "accessToken": "…", "authorization": "…" in JSON text (escaped quotes included).
const SECRET_MEMBER = /("(?:token|accessToken|authorization)"\s*:\s*)"(?:[^"\\]|\\.)*"/gi;
// Shorter literals would blank out ordinary words.
const MIN_SECRET_LENGTH = 8;

/** `text` with every credential replaced; `secrets` are literal values to remove as well. */
export function redact(text: string, secrets: readonly (string | null)[]): string {
  let result = text;
  for (const secret of secrets) {
    if (secret && secret.length >= MIN_SECRET_LENGTH) result = result.split(secret).join('[redacted]');
  }
  return result
    .replace(SECRET_MEMBER, '$1"[redacted]"')
    .replace(BEARER, 'Bearer [redacted]')
    .replace(JWT, '[redacted-jwt]');
}

/** The first `max` characters (code points, so no half of a surrogate pair is kept). */
export function cutCodePoints(text: string, max: number): string {
  if (text.length <= max) return text;
  return Array.from(text).slice(0, max).join('');
}
