import { describe, expect, it } from 'vitest';

import { consoleMessage, firstStack } from './capture';

describe('consoleMessage', () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each<[unknown[], string]>([
    [['a', 1, true], 'a 1 true'],
    [[new Error('m'), new Error('')], 'm Error'],
    [[null, 'x', undefined, ''], 'x'],
    [[{ a: [1] }], '{"a":[1]}'],
    [[cyclic], '[object Object]'],
    [[10n], '10'],
    [[() => 1], '() => 1'],
  ])('case %#', (args, text) => {
    expect(consoleMessage(args)).toBe(text);
  });
});

it('takes the stack of the first error among the arguments', () => {
  const first = new Error('1');
  expect(firstStack(['x', first, new Error('2')])).toBe(first.stack);
  expect(firstStack(['x'])).toBe('');
});
