// The player's four performance hotkeys as the main window keeps them: named from the browser's
// key codes, checked against the harmonica's note keys and each other, stored under
// "harmonica_shortcuts" and announced to the bubble.
import { emit, type HarmonicaHotkeys } from '../../../bridge';
import { readKey, removeKey, writeKey } from '../../../lib/storage';

export type HotkeyId = 'play' | 'stop' | 'slower' | 'faster';
export const HOTKEY_IDS: readonly HotkeyId[] = ['play', 'stop', 'slower', 'faster'];

export interface ShortcutEntry {
  code: string;
  vk: number;
  label: string;
}

export type ShortcutSet = Record<HotkeyId, ShortcutEntry>;

export const HOTKEY_TEXTS: Record<HotkeyId, { title: string; hint: string }> = {
  play: { title: '开始 / 暂停', hint: '等待开始、演奏中暂停、暂停后继续' },
  stop: { title: '结束演奏', hint: '立刻停掉本次自动演奏' },
  slower: { title: '减慢速度', hint: '每次降低 0.05 倍' },
  faster: { title: '加快速度', hint: '每次提高 0.05 倍' },
};

export const DEFAULT_SHORTCUTS: ShortcutSet = {
  play: { code: 'F8', vk: 119, label: 'F8' },
  stop: { code: 'F9', vk: 120, label: 'F9' },
  slower: { code: 'F6', vk: 117, label: 'F6' },
  faster: { code: 'F7', vk: 118, label: 'F7' },
};

const SHORTCUTS_KEY = 'harmonica_shortcuts';
export const SHORTCUTS_CHANGED = 'harmonica-shortcuts-changed';
const MODIFIERS = new Set([
  'ShiftLeft',
  'ShiftRight',
  'ControlLeft',
  'ControlRight',
  'AltLeft',
  'AltRight',
  'MetaLeft',
  'MetaRight',
  'CapsLock',
  'NumLock',
  'Fn',
  'FnLock',
]);
const NOTE_KEYS = new Set(['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma']);

const NAMED: Record<string, [number, string]> = {
  Space: [32, 'Space'],
  Escape: [27, 'Esc'],
  Tab: [9, 'Tab'],
  Enter: [13, 'Enter'],
  NumpadEnter: [13, 'Enter'],
  Backspace: [8, 'Backspace'],
  Insert: [45, 'Insert'],
  Delete: [46, 'Delete'],
  Home: [36, 'Home'],
  End: [35, 'End'],
  PageUp: [33, 'PgUp'],
  PageDown: [34, 'PgDn'],
  ArrowLeft: [37, '←'],
  ArrowUp: [38, '↑'],
  ArrowRight: [39, '→'],
  ArrowDown: [40, '↓'],
  Pause: [19, 'Pause'],
  ScrollLock: [145, 'ScrLk'],
  ContextMenu: [93, 'Menu'],
  NumpadAdd: [107, 'Num+'],
  NumpadSubtract: [109, 'Num-'],
  NumpadMultiply: [106, 'Num*'],
  NumpadDivide: [111, 'Num/'],
  NumpadDecimal: [110, 'Num.'],
  Minus: [189, '-'],
  Equal: [187, '='],
  BracketLeft: [219, '['],
  BracketRight: [221, ']'],
  Backslash: [220, '\\'],
  Semicolon: [186, ';'],
  Quote: [222, "'"],
  Backquote: [192, '`'],
  Period: [190, '.'],
  Slash: [191, '/'],
  IntlBackslash: [226, '\\'],
};

/** The entry of a key code name, or null for a key that cannot be assigned. */
export function entryForCode(code: string): ShortcutEntry | null {
  if (MODIFIERS.has(code)) return null;
  let match = /^F([1-9]|1\d|2[0-4])$/.exec(code);
  if (match) return { code, vk: 111 + Number(match[1]), label: code };
  match = /^Key([A-Z])$/.exec(code);
  if (match) return { code, vk: match[1].charCodeAt(0), label: match[1] };
  match = /^Digit(\d)$/.exec(code);
  if (match) return { code, vk: 48 + Number(match[1]), label: match[1] };
  match = /^Numpad(\d)$/.exec(code);
  if (match) return { code, vk: 96 + Number(match[1]), label: `Num${match[1]}` };
  const named = NAMED[code];
  return named ? { code, vk: named[0], label: named[1] } : null;
}

/** Why `entry` cannot be the key of `id`, or "" when it can. */
export function assignmentError(set: ShortcutSet, id: HotkeyId, entry: ShortcutEntry): string {
  if (NOTE_KEYS.has(entry.code)) return '这颗键是口琴按键，换一颗';
  if (entry.vk < 8 || entry.vk > 254) return '还不支持这颗键';
  const taken = HOTKEY_IDS.find((other) => other !== id && set[other].vk === entry.vk);
  return taken ? `已用于「${HOTKEY_TEXTS[taken].title}」` : '';
}

function isEntry(value: unknown): value is ShortcutEntry {
  const entry = value as ShortcutEntry;
  return (
    entry !== null &&
    typeof entry === 'object' &&
    typeof entry.code === 'string' &&
    typeof entry.label === 'string' &&
    Number.isInteger(entry.vk) &&
    entry.vk >= 8 &&
    entry.vk <= 254
  );
}

/** The stored set when it is whole and consistent, otherwise the defaults. */
export function loadShortcuts(): ShortcutSet {
  try {
    const stored = JSON.parse(readKey(SHORTCUTS_KEY) ?? 'null') as Record<string, unknown> | null;
    if (!stored || !HOTKEY_IDS.every((id) => isEntry(stored[id]))) return DEFAULT_SHORTCUTS;
    const set = stored as unknown as ShortcutSet;
    const codes = new Set(HOTKEY_IDS.map((id) => set[id].vk));
    if (codes.size !== HOTKEY_IDS.length) return DEFAULT_SHORTCUTS;
    return Object.fromEntries(
      HOTKEY_IDS.map((id) => [id, { code: set[id].code, vk: set[id].vk, label: set[id].label }]),
    ) as ShortcutSet;
  } catch {
    return DEFAULT_SHORTCUTS;
  }
}

export function saveShortcuts(set: ShortcutSet): void {
  writeKey(SHORTCUTS_KEY, JSON.stringify(set));
  window.dispatchEvent(new Event(SHORTCUTS_CHANGED));
  emit('harmonica-shortcuts', set).catch(() => undefined);
}

export function toHotkeys(set: ShortcutSet): HarmonicaHotkeys {
  return {
    play: set.play.vk,
    stop: set.stop.vk,
    slower: set.slower.vk,
    faster: set.faster.vk,
    playLabel: set.play.label,
    slowerLabel: set.slower.label,
    fasterLabel: set.faster.label,
  };
}

/** Calls `onChange` when this window or another one changes the performance settings. */
export function subscribeShortcuts(onChange: () => void): () => void {
  window.addEventListener(SHORTCUTS_CHANGED, onChange);
  window.addEventListener('storage', onChange);
  return () => {
    window.removeEventListener(SHORTCUTS_CHANGED, onChange);
    window.removeEventListener('storage', onChange);
  };
}

/** Whether any newly pressed key pauses a performance; an older switch still counts. */
export function readAnyKeyPause(): boolean {
  const value = readKey('harmonica_any_key_pause');
  if (value === '1' || value === '0') return value === '1';
  return readKey('harmonica_any_key_stop') === '1';
}

/** Stores the switch; the new key alone decides from now on. */
export function writeAnyKeyPause(on: boolean): void {
  writeKey('harmonica_any_key_pause', on ? '1' : '0');
  removeKey('harmonica_any_key_stop');
  window.dispatchEvent(new Event(SHORTCUTS_CHANGED));
}

export function isBubbleWanted(): boolean {
  return readKey('harmonica:bubble') !== '0';
}

export function setBubbleWanted(on: boolean): void {
  writeKey('harmonica:bubble', on ? '1' : '0');
}
