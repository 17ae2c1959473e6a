import { describe, expect, it } from 'vitest';

import type { LogEntry } from './logStore';
import { buildReportBody } from './reportBody';

function entry(message: string, stackChars = 0): LogEntry {
  const stacks = stackChars ? [{ stack: 's'.repeat(stackChars), count: 1, lastAt: 't' }] : [];
  return { level: 'error', message, count: 2, lastAt: 't', stacks };
}

const sizeOf = (body: unknown) => new TextEncoder().encode(JSON.stringify(body)).length;

describe('buildReportBody', () => {
  it('lists every entry oldest first, with stacks only where there are some', () => {
    const body = buildReportBody('0.3.5', [entry('a', 3), entry('b')], { os: 'x' });
    expect(body).toEqual({
      appVersion: '0.3.5',
      logs: [
        { level: 'error', message: 'a', count: 2, lastAt: 't', stacks: [{ stack: 'sss', count: 1, lastAt: 't' }] },
        { level: 'error', message: 'b', count: 2, lastAt: 't' },
      ],
      device: { os: 'x' },
    });
  });

  it('drops the oldest stacks first when the body is too large', () => {
    const entries = [entry('a', 400), entry('b', 400), entry('c', 400)];
    const body = buildReportBody('0.3.5', entries, null, 1000);
    expect(body.logs.map((log) => [log.message, log.stacks !== undefined])).toEqual([
      ['a', false],
      ['b', false],
      ['c', true],
    ]);
    expect(sizeOf(body)).toBeLessThan(1000);
  });

  it('then drops the oldest entries', () => {
    const entries = [entry('a'.repeat(300), 400), entry('b'.repeat(300)), entry('c'.repeat(300))];
    const body = buildReportBody('0.3.5', entries, null, 800);
    expect(body.logs.map((log) => log.message[0])).toEqual(['b', 'c']);
    expect(sizeOf(body)).toBeLessThan(800);
  });
});
