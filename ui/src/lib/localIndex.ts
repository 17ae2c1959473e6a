// The index of local scores in local storage, shared by the main window and the score editor.
// Every change re-reads the index, applies itself and writes it back in one step, so two writers
// never undo each other's records; a write that fails is reported to the caller.
import { readKey } from './storage';
import type { Song } from '../core/song';
import { LOCAL_SONG_PREFIX } from '../core/song';

export const LOCAL_INDEX_KEY = 'harmonica:local-songs';
export const LOCAL_SONGS_CHANGED = 'harmonica-local-songs-changed';

export interface LocalScoreRecord {
  localId: string;
  title: string;
  authorName: string;
  durationMs: number;
  bpm: number;
  fileName: string;
  createdAt: string;
  updatedAt: string;
}

const LOCAL_ID = /^[A-Za-z0-9-]{1,64}$/;

export function isLocalId(value: unknown): value is string {
  return typeof value === 'string' && LOCAL_ID.test(value);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function finite(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** Reads a stored index; anything unreadable is the empty list and bad records are skipped. */
export function parseLocalIndex(raw: string | null): LocalScoreRecord[] {
  if (raw === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const records: LocalScoreRecord[] = [];
  for (const entry of value) {
    if (typeof entry !== 'object' || entry === null) continue;
    const record = entry as Record<string, unknown>;
    if (!isLocalId(record.localId)) continue;
    records.push({
      localId: record.localId,
      title: text(record.title),
      authorName: text(record.authorName),
      durationMs: finite(record.durationMs),
      bpm: finite(record.bpm),
      fileName: text(record.fileName),
      createdAt: text(record.createdAt),
      updatedAt: text(record.updatedAt),
    });
  }
  return records;
}

export function readLocalIndex(): LocalScoreRecord[] {
  return parseLocalIndex(readKey(LOCAL_INDEX_KEY));
}

/** Applies `change` to the freshly read index and stores it; false when the write failed. */
export function updateLocalIndex(change: (records: LocalScoreRecord[]) => LocalScoreRecord[]): boolean {
  try {
    const next = change(readLocalIndex());
    localStorage.setItem(LOCAL_INDEX_KEY, JSON.stringify(next));
    return true;
  } catch {
    return false;
  }
}

/** The index as songs, newest first. */
export function localSongs(records: LocalScoreRecord[] = readLocalIndex()): Song[] {
  return records
    .map((record) => ({
      songId: LOCAL_SONG_PREFIX + record.localId,
      title: record.title,
      durationMs: record.durationMs,
      bpm: record.bpm,
      authorName: record.authorName,
      createdAt: record.createdAt,
      likeCount: 0,
      favoriteCount: 0,
      commentCount: 0,
      useCount: 0,
      liked: false,
      favorited: false,
    }))
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}
