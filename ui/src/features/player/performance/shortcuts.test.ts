// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  assignmentError,
  DEFAULT_SHORTCUTS,
  entryForCode,
  loadShortcuts,
  readAnyKeyPause,
  saveShortcuts,
  toHotkeys,
} from './shortcuts';

describe('performance hotkeys', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['F5', { vk: 116, label: 'F5' }],
    ['F24', { vk: 135, label: 'F24' }],
    ['KeyQ', { vk: 81, label: 'Q' }],
    ['Digit7', { vk: 55, label: '7' }],
    ['Numpad3', { vk: 99, label: 'Num3' }],
    ['PageDown', { vk: 34, label: 'PgDn' }],
    ['NumpadEnter', { vk: 13, label: 'Enter' }],
    ['ShiftLeft', null],
    ['F25', null],
    ['AudioVolumeUp', null],
  ])('names %s', (code, expected) => {
    const entry = entryForCode(code);
    expect(entry === null ? null : { vk: entry.vk, label: entry.label }).toEqual(expected);
  });

  it.each([
    ['KeyM', 'play', '这颗键是口琴按键，换一颗'],
    ['F9', 'play', '已用于「结束演奏」'],
    ['F8', 'play', ''],
    ['F5', 'faster', ''],
  ] as const)('checks %s for %s', (code, id, text) => {
    expect(assignmentError(DEFAULT_SHORTCUTS, id, entryForCode(code)!)).toBe(text);
  });

  it('refuses Enter on the numpad when Enter is taken', () => {
    const set = { ...DEFAULT_SHORTCUTS, stop: entryForCode('Enter')! };
    expect(assignmentError(set, 'play', entryForCode('NumpadEnter')!)).toBe('已用于「结束演奏」');
  });

  it('falls back to the defaults whole for a broken or inconsistent set, and converts a saved one', () => {
    localStorage.setItem('harmonica_shortcuts', '{"play":{"code":"F8","vk":119,"label":"F8"}}');
    expect(loadShortcuts()).toEqual(DEFAULT_SHORTCUTS);
    localStorage.setItem('harmonica_shortcuts', JSON.stringify({ ...DEFAULT_SHORTCUTS, stop: DEFAULT_SHORTCUTS.play }));
    expect(loadShortcuts()).toEqual(DEFAULT_SHORTCUTS);
    saveShortcuts({ ...DEFAULT_SHORTCUTS, play: entryForCode('F5')! });
    expect(toHotkeys(loadShortcuts())).toEqual({
      play: 116,
      stop: 120,
      slower: 117,
      faster: 118,
      playLabel: 'F5',
      slowerLabel: 'F6',
      fasterLabel: 'F7',
    });
  });

  it.each([
    [null, null, false],
    [null, '1', true],
    ['0', '1', false],
    ['1', null, true],
  ])('any-key pause %s (older switch %s) reads %s', (current, older, on) => {
    if (current !== null) localStorage.setItem('harmonica_any_key_pause', current);
    if (older !== null) localStorage.setItem('harmonica_any_key_stop', older);
    expect(readAnyKeyPause()).toBe(on);
  });
});
