// How often the game reads its keys and buttons, as the player sets it. Unset, the program
// plans for the game's own rate, which it keeps with the game's data; 0 turns the frame rule
// off and plays the schedule as it always was.
import { readKey, removeKey, writeKey } from '../../../lib/storage';
import { createStore } from '../../../lib/store';

const FRAME_RATE_KEY = 'harmonica_frame_rate';
export const FRAME_RATE_MAX = 1000;

function valid(value: number): boolean {
  return value === 0 || (value >= 1 && value <= FRAME_RATE_MAX);
}

/** The stored rate, or null for the game's own. */
export function readFrameRate(): number | null {
  const text = readKey(FRAME_RATE_KEY);
  if (text === null || text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) && valid(value) ? value : null;
}

/** The player's rate and every change of it. */
export const frameRateStore = createStore<number | null>(readFrameRate());

/** What the field's text means: a rate, null (empty: the game's own) or an error text. */
export function parseFrameRate(text: string): { rate: number | null } | { error: string } {
  const trimmed = text.trim();
  if (trimmed === '') return { rate: null };
  const value = Number(trimmed);
  if (!Number.isFinite(value) || !valid(value))
    return { error: `帧率要在 1 到 ${FRAME_RATE_MAX} 之间，或填 0 不按帧排布` };
  return { rate: value };
}

export function writeFrameRate(rate: number | null): void {
  if (rate === null) removeKey(FRAME_RATE_KEY);
  else writeKey(FRAME_RATE_KEY, String(rate));
  frameRateStore.set(rate);
}

/** The rate a command is sent: absent for the game's own. */
export function frameRateArg(rate: number | null = frameRateStore.get()): { frameRate?: number } {
  return rate === null ? {} : { frameRate: rate };
}
