import { describe, expect, it } from 'vitest';
import { isBlockedBrowserKey } from './lock-webview';

function key(init: KeyboardEventInit): KeyboardEvent {
  return { ctrlKey: false, metaKey: false, shiftKey: false, ...init } as KeyboardEvent;
}

describe('the window lock', () => {
  it.each([
    ['F5 reload', key({ key: 'F5' }), true, true],
    ['F12 developer tools', key({ key: 'F12' }), true, true],
    ['Ctrl+Shift+I inspector', key({ key: 'I', ctrlKey: true, shiftKey: true }), true, true],
    ['Ctrl+P print', key({ key: 'p', ctrlKey: true }), true, true],
    ['Ctrl+= zoom', key({ key: '=', ctrlKey: true }), true, true],
    ['Ctrl+S save', key({ key: 's', ctrlKey: true }), true, false],
    ['a plain letter', key({ key: 's' }), false, false],
    ['Ctrl+C copy', key({ key: 'c', ctrlKey: true }), false, false],
  ])('%s: blocked on the main page %s, in the editor %s', (_name, event, main, editor) => {
    expect(isBlockedBrowserKey(event)).toBe(main);
    expect(isBlockedBrowserKey(event, true)).toBe(editor);
  });
});
