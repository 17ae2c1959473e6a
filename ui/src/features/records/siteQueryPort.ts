// The record query's calls on the main site, with waits that end when the page is left.
import { siteRequest } from '../../site/site';
import type { QueryPort } from './query';

export function abortableSleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(signal.reason);
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(signal.reason);
    };
    signal.addEventListener('abort', stop, { once: true });
  });
}

export const siteQueryPort: QueryPort = {
  submit: (username, mode) => siteRequest('POST', '/api/achievement/query', { username, mode }),
  // Both paths take only an id already checked to be 32 digits.
  status: (businessId) => siteRequest('GET', `/api/achievement/status/${businessId}`),
  record: (businessId) => siteRequest('GET', `/api/achievement/data/${businessId}`),
  sleep: abortableSleep,
};
