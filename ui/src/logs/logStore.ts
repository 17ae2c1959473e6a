// The client log store's content and the pure rules that change it: recording with merging,
// the entry and size limits, and reading what a page (of this or an older form) left behind.

export type LogLevel = 'warn' | 'error';

export interface StackRecord {
  stack: string;
  count: number;
  lastAt: string;
}

export interface LogEntry {
  level: LogLevel;
  message: string;
  count: number;
  lastAt: string;
  stacks: StackRecord[];
}

export interface LogStore {
  appVersion: string;
  entries: LogEntry[];
}

export const MAX_ENTRIES = 200;
export const MAX_STACKS = 8;
export const MAX_MESSAGE_CHARS = 1500;
export const MAX_STACK_CHARS = 3000;
/** The serialised store stays under this many bytes, so it never fills the pages' storage. */
export const MAX_STORE_BYTES = 512 * 1024;

const encoder = new TextEncoder();

export function byteLength(text: string): number {
  return encoder.encode(text).length;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function validStack(value: unknown): StackRecord | null {
  if (!isRecord(value)) return null;
  const { stack, count, lastAt } = value;
  if (typeof stack !== 'string' || stack === '' || typeof lastAt !== 'string') return null;
  if (typeof count !== 'number' || !Number.isInteger(count) || count < 1) return null;
  return { stack, count, lastAt };
}

function validEntry(value: unknown): LogEntry | null {
  if (!isRecord(value)) return null;
  const { level, message, count, lastAt } = value;
  if (level !== 'warn' && level !== 'error') return null;
  if (typeof message !== 'string' || message === '' || typeof lastAt !== 'string') return null;
  if (typeof count !== 'number' || !Number.isInteger(count) || count < 1) return null;
  const stacks = (Array.isArray(value.stacks) ? value.stacks : [])
    .map(validStack)
    .filter((stack): stack is StackRecord => stack !== null)
    .slice(0, MAX_STACKS);
  // The older form kept one stack per entry.
  if (stacks.length === 0 && typeof value.stack === 'string' && value.stack !== '') {
    stacks.push({ stack: value.stack.slice(0, MAX_STACK_CHARS), count, lastAt });
  }
  return { level, message, count, lastAt, stacks };
}

/**
 * The entries of a stored store, or null when the text is not a store of `appVersion` (a store
 * of another version is discarded). Invalid entries and stacks are dropped.
 */
export function readStore(raw: unknown, appVersion: string): LogEntry[] | null {
  if (!isRecord(raw) || typeof raw.appVersion !== 'string' || !Array.isArray(raw.entries)) return null;
  if (raw.appVersion !== appVersion) return null;
  return raw.entries
    .map(validEntry)
    .filter((entry): entry is LogEntry => entry !== null)
    .slice(-MAX_ENTRIES);
}

function isoMs(iso: string): number {
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? -Infinity : ms;
}

function mergeStack(stacks: StackRecord[], stack: string, nowIso: string): StackRecord[] {
  const index = stacks.findIndex((record) => record.stack === stack);
  if (index >= 0) {
    return stacks.map((record, i) => (i === index ? { ...record, count: record.count + 1, lastAt: nowIso } : record));
  }
  const added = { stack, count: 1, lastAt: nowIso };
  if (stacks.length < MAX_STACKS) return [...stacks, added];
  let oldest = 0;
  stacks.forEach((record, i) => {
    if (isoMs(record.lastAt) < isoMs(stacks[oldest].lastAt)) oldest = i;
  });
  return stacks.map((record, i) => (i === oldest ? added : record));
}

/**
 * `entries` with one more occurrence of (level, message, stack), already redacted and cut: an
 * entry of the same level and message counts it, otherwise a new entry is appended and only
 * the last 200 are kept.
 */
export function recordEntry(
  entries: readonly LogEntry[],
  level: LogLevel,
  message: string,
  stack: string,
  nowIso: string,
): LogEntry[] {
  const index = entries.findIndex((entry) => entry.level === level && entry.message === message);
  if (index >= 0) {
    const entry = entries[index];
    const merged: LogEntry = {
      ...entry,
      count: entry.count + 1,
      lastAt: nowIso,
      stacks: stack ? mergeStack(entry.stacks, stack, nowIso) : entry.stacks,
    };
    return entries.map((old, i) => (i === index ? merged : old));
  }
  const added: LogEntry = {
    level,
    message,
    count: 1,
    lastAt: nowIso,
    stacks: stack ? [{ stack, count: 1, lastAt: nowIso }] : [],
  };
  return [...entries, added].slice(-MAX_ENTRIES);
}

/** The store's JSON text, with the oldest entries left out until it is under `maxBytes`. */
export function serialiseWithin(
  appVersion: string,
  entries: readonly LogEntry[],
  maxBytes = MAX_STORE_BYTES,
): { text: string; entries: LogEntry[] } {
  const sizes = entries.map((entry) => byteLength(JSON.stringify(entry)) + 1);
  let total = byteLength(JSON.stringify({ appVersion, entries: [] })) + sizes.reduce((sum, size) => sum + size, 0);
  let first = 0;
  while (first < entries.length && total >= maxBytes) total -= sizes[first++];
  const kept = entries.slice(first);
  return { text: JSON.stringify({ appVersion, entries: kept }), entries: kept };
}

/** `entries` without those a report carried (same level, message, count and time); newer occurrences stay. */
export function withoutSent(
  entries: readonly LogEntry[],
  sent: readonly Pick<LogEntry, 'level' | 'message' | 'count' | 'lastAt'>[],
): LogEntry[] {
  const key = (entry: Pick<LogEntry, 'level' | 'message' | 'count' | 'lastAt'>) =>
    JSON.stringify([entry.level, entry.message, entry.count, entry.lastAt]);
  const sentKeys = new Set(sent.map(key));
  return entries.filter((entry) => !sentKeys.has(key(entry)));
}
