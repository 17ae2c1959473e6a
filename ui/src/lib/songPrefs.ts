// The per-song settings shared by preview, score view and performance, kept together under
// "harmonica_song_prefs" (song id → record). Every read normalises, so a hand-edited or older
// record never reaches the players out of range.
import { readKey, writeKey } from './storage';
import { createStore } from './store';

export interface SongPrefs {
  speed: number;
  transpose: number;
  octaveFold: boolean;
  melodyExtract: boolean;
  bassFilterEnabled: boolean;
  bassFilterBelow: number;
  inPoint: number | null;
  outPoint: number | null;
  /** The tracks that play, by index in the score's list, ascending; null: the score's default. */
  tracks: number[] | null;
}

export type SongPrefsPatch = Partial<SongPrefs>;

const PREFS_KEY = 'harmonica_song_prefs';

/** Counts the writes, so that views of a song's settings re-read them. */
export const prefsVersion = createStore(0);
export const SPEED_MIN = 0.5;
export const SPEED_MAX = 1.5;
export const SPEED_STEP = 0.05;

export const DEFAULT_PREFS: SongPrefs = {
  speed: 1,
  transpose: 0,
  octaveFold: true,
  melodyExtract: false,
  bassFilterEnabled: false,
  bassFilterBelow: 0,
  inPoint: null,
  outPoint: null,
  tracks: null,
};

/** How far the transposition reaches either way, as far as the arrangement search looks. */
export const TRANSPOSE_LIMIT = 24;

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function clampSpeed(value: unknown): number {
  return finite(value) ? clamp(value, SPEED_MIN, SPEED_MAX) : DEFAULT_PREFS.speed;
}

export function clampTranspose(value: unknown): number {
  return finite(value) ? Math.round(clamp(value, -TRANSPOSE_LIMIT, TRANSPOSE_LIMIT)) : 0;
}

export function clampBass(value: unknown): number {
  return finite(value) ? Math.round(clamp(value, 0, 127)) : 0;
}

function point(value: unknown): number | null {
  return finite(value) && value >= 0 ? value : null;
}

/** A stored track choice: distinct non-negative indexes, ascending; anything else is the default. */
export function normaliseTracks(value: unknown): number[] | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  if (!value.every((index) => Number.isInteger(index) && index >= 0)) return null;
  return [...new Set(value as number[])].sort((a, b) => a - b);
}

/** A stored record as the players use it. */
export function normalisePrefs(stored: unknown): SongPrefs {
  const raw = (stored !== null && typeof stored === 'object' ? stored : {}) as Record<string, unknown>;
  const bassFilterBelow = clampBass(raw.bassFilterBelow);
  return {
    speed: clampSpeed(raw.speed),
    transpose: clampTranspose(raw.transpose),
    octaveFold: raw.octaveFold !== false,
    melodyExtract: raw.melodyExtract === true,
    bassFilterEnabled: raw.bassFilterEnabled === true || (raw.bassFilterEnabled == null && bassFilterBelow > 0),
    bassFilterBelow,
    inPoint: point(raw.inPoint),
    outPoint: point(raw.outPoint),
    tracks: normaliseTracks(raw.tracks),
  };
}

function readAll(): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(readKey(PREFS_KEY) ?? '{}');
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)
      ? (parsed as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

export function readPrefs(songId: string): SongPrefs {
  return normalisePrefs(readAll()[songId]);
}

function isDefault(prefs: SongPrefs): boolean {
  return (Object.keys(DEFAULT_PREFS) as (keyof SongPrefs)[]).every((key) => prefs[key] === DEFAULT_PREFS[key]);
}

/** Applies a patch (null or absent fields are kept, except in and out points and tracks where
 * null clears) and stores the result; a record equal to the defaults is removed. */
export function writePrefs(songId: string, patch: SongPrefsPatch): SongPrefs {
  const all = readAll();
  const merged: Record<string, unknown> = { ...readPrefs(songId) };
  for (const [key, value] of Object.entries(patch)) {
    const clears = key === 'inPoint' || key === 'outPoint' || key === 'tracks';
    if (value === undefined || (value === null && !clears)) continue;
    merged[key] = value;
  }
  if (typeof merged.octaveFold !== 'boolean') merged.octaveFold = Boolean(merged.octaveFold);
  merged.melodyExtract = Boolean(merged.melodyExtract);
  merged.bassFilterEnabled = Boolean(merged.bassFilterEnabled);
  const next = normalisePrefs(merged);
  if (isDefault(next)) delete all[songId];
  else all[songId] = next;
  writeKey(PREFS_KEY, JSON.stringify(all));
  prefsVersion.set((version) => version + 1);
  return next;
}

/** How fast a song may be played: songs of fast tempo cannot be sped up as far. */
export function speedCeiling(bpm: number | undefined): number {
  if (bpm === undefined || !(bpm > 0)) return SPEED_MAX;
  return clamp(Math.max(1, 180 / bpm), SPEED_MIN, SPEED_MAX);
}

export function effectiveSpeed(prefs: SongPrefs, bpm: number | undefined): number {
  return Math.min(prefs.speed, speedCeiling(bpm));
}

/** The bass value the score fetches and the performance send: only with both switches on. */
export function bassSent(prefs: SongPrefs): number {
  return prefs.melodyExtract && prefs.bassFilterEnabled ? clampBass(prefs.bassFilterBelow) : 0;
}

/** What every reader of the score's notes sends: preview, score view, performance and upload. */
export function scoreChoice(prefs: SongPrefs): {
  melodyExtract: boolean;
  bassFilterBelow: number;
  tracks: number[] | null;
} {
  return { melodyExtract: prefs.melodyExtract, bassFilterBelow: bassSent(prefs), tracks: prefs.tracks };
}
