// The main window's bubble operations: open with the remembered skin and placement rule, close,
// switch on or off for the next start, and reopen the switched-on bubbles at start.
import { invoke } from '../bridge';
import { readKey, writeKey } from './storage';

export type Skin = 'default' | 'rainbow';

interface BubbleKind {
  title: string;
  width?: number;
  height?: number;
  rememberPosition: boolean;
}

export const BUBBLES: Record<string, BubbleKind> = {
  demo: { title: '小气泡', rememberPosition: true },
  'daily-pwd': { title: '每日密码', rememberPosition: true },
  harmonica: { title: '演奏状态', width: 252, height: 92, rememberPosition: false },
};

export function isSkin(value: unknown): value is Skin {
  return value === 'default' || value === 'rainbow';
}

export function storedSkin(id: string): Skin {
  const stored = readKey(`bubble:${id}:skin`);
  return isSkin(stored) ? stored : 'default';
}

export interface OpenOptions {
  skin?: Skin;
  rememberPosition?: boolean;
  reload?: boolean;
}

export async function openBubble(id: string, options: OpenOptions = {}): Promise<void> {
  const kind = BUBBLES[id];
  const skin = options.skin ?? storedSkin(id);
  const rememberPosition = options.rememberPosition ?? kind?.rememberPosition ?? true;
  writeKey(`bubble:${id}:skin`, skin);
  writeKey(`bubble:${id}:rememberPos`, rememberPosition ? '1' : '0');
  await invoke('create_bubble_window', {
    id,
    title: kind?.title ?? null,
    width: kind?.width ?? null,
    height: kind?.height ?? null,
    skin,
    reload: options.reload ?? false,
    rememberPosition,
    theme: readKey('theme') ?? 'dark',
    dark: document.documentElement.classList.contains('dark'),
  });
}

export function closeBubble(id: string): Promise<null> {
  return invoke('close_bubble_window', { id });
}

export function isBubbleOn(id: string): boolean {
  return readKey(`bubble:${id}:on`) === '1' || (id === 'demo' && readKey('bubbleEnabled') === 'true');
}

export function switchBubble(id: string, on: boolean): void {
  writeKey(`bubble:${id}:on`, on ? '1' : '0');
  writeKey('bubbleEnabled', on ? 'true' : 'false');
}

// Once per main page load; the performance bubble only ever opens with a performance.
export function reopenBubbles(): void {
  for (const id of Object.keys(BUBBLES)) {
    if (id !== 'harmonica' && isBubbleOn(id)) openBubble(id).catch(() => undefined);
  }
}
