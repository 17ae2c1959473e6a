// Operator pictures for the recent battles: loaded once per page life, a failure gives none.
import { isObject, isOk } from '../../site/envelope';
import { siteRequest } from '../../site/site';

let loaded: Promise<Record<string, string>> | null = null;

export function readOperatorPictures(data: unknown): Record<string, string> {
  if (!isObject(data)) return {};
  return Object.fromEntries(
    Object.entries(data).filter((entry): entry is [string, string] => typeof entry[1] === 'string' && entry[1] !== ''),
  );
}

export function loadOperatorPictures(): Promise<Record<string, string>> {
  loaded ??= siteRequest<{ data?: unknown }>('GET', '/api/wiki/hero-avatars', undefined, { anonymous: true }).then(
    (answer) => (isOk(answer.status, answer.json) ? readOperatorPictures(answer.json?.data) : {}),
    () => ({}),
  );
  return loaded;
}
