// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { lockWebview } from '../lock-webview';
import { installPageKeys, onPageKey } from './pageKeys';

describe('page keys', () => {
  it('hear Space and F5 ahead of the window lock, the latest handler first', () => {
    installPageKeys();
    lockWebview();
    const heard: string[] = [];
    const offOlder = onPageKey((event) => void heard.push(`older ${event.code}`));
    const offCapture = onPageKey((event) => {
      heard.push(`capture ${event.code}`);
      return event.code === 'F5';
    });
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'Space', key: ' ', cancelable: true }));
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'F5', key: 'F5', cancelable: true }));
    expect(heard).toEqual(['capture Space', 'older Space', 'capture F5']);
    offOlder();
    offCapture();
  });
});
