// The record query's calls on the main site, with waits that end when the page is left.
import { wait } from '../../lib/wait';
import { siteRequest } from '../../site/site';
import type { QueryPort } from './query';

export const siteQueryPort: QueryPort = {
  submit: (username, mode) => siteRequest('POST', '/api/achievement/query', { username, mode }),
  // Both paths take only an id already checked to be 32 digits.
  status: (businessId) => siteRequest('GET', `/api/achievement/status/${businessId}`),
  record: (businessId) => siteRequest('GET', `/api/achievement/data/${businessId}`),
  sleep: (ms, signal) => wait(ms, signal),
};
