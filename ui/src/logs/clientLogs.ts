// The client log store "korrin.clientLogs.v1": the warnings and errors of the main and editor
// pages, kept in local storage for the log report. Both pages write the same key, so every
// change re-reads what is stored and applies itself to that; the stored copy is the truth.
import { settings } from '../site/config';
import { peekDeskToken } from '../site/deskToken';
import { peekSiteToken } from '../site/siteToken';
import { consoleMessage, firstStack, rejectionRecord } from './capture';
import {
  MAX_MESSAGE_CHARS,
  MAX_STACK_CHARS,
  readStore,
  recordEntry,
  serialiseWithin,
  withoutSent,
  type LogEntry,
  type LogLevel,
} from './logStore';
import { cutCodePoints, redact } from './redact';
import { buildReportBody, type ReportBody, type ReportLog } from './reportBody';

export type { LogEntry, LogLevel, StackRecord } from './logStore';
export type { ReportBody, ReportLog } from './reportBody';

export const LOG_STORE_KEY = 'korrin.clientLogs.v1';
/** What is kept when the storage refuses a write (full). */
const ENTRIES_AFTER_FULL = 100;

let entries: readonly LogEntry[] = [];
let loaded = false;
let recording = false;
let removeCapture: (() => void) | null = null;
const subscribers = new Set<() => void>();

function notify(): void {
  subscribers.forEach((callback) => callback());
}

function write(list: readonly LogEntry[]): void {
  const fitted = serialiseWithin(settings.appVersion, list);
  entries = fitted.entries;
  try {
    localStorage.setItem(LOG_STORE_KEY, fitted.text);
  } catch {
    const fewer = serialiseWithin(settings.appVersion, fitted.entries.slice(-ENTRIES_AFTER_FULL));
    entries = fewer.entries;
    try {
      localStorage.setItem(LOG_STORE_KEY, fewer.text);
    } catch {
      // The storage refuses even that: the entries live in memory for this page.
    }
  }
  notify();
}

// At page load: a missing or unreadable store starts empty; one of another version (or
// shape) is replaced by an empty one.
function load(): void {
  if (loaded) return;
  loaded = true;
  let raw: unknown;
  try {
    const text = localStorage.getItem(LOG_STORE_KEY);
    if (text === null) return;
    raw = JSON.parse(text);
  } catch {
    return;
  }
  const stored = readStore(raw, settings.appVersion);
  if (stored === null) write([]);
  else entries = stored;
}

// What the other page may have written since; this page's copy when the storage cannot be read.
function reread(): LogEntry[] {
  load();
  try {
    const text = localStorage.getItem(LOG_STORE_KEY);
    if (text === null) return [];
    return readStore(JSON.parse(text), settings.appVersion) ?? [];
  } catch {
    return [...entries];
  }
}

function record(level: LogLevel, message: string, stack: string): void {
  if (recording) return;
  recording = true;
  try {
    const secrets = [peekDeskToken(), peekSiteToken()];
    // Redaction comes before the cut, so no part of a credential survives at the edge.
    const text = cutCodePoints(redact(message.trim(), secrets), MAX_MESSAGE_CHARS);
    if (text === '') return;
    const trace = cutCodePoints(redact(stack.trim(), secrets), MAX_STACK_CHARS);
    write(recordEntry(reread(), level, text, trace, new Date().toISOString()));
  } catch {
    // Recording never disturbs the page.
  } finally {
    recording = false;
  }
}

/**
 * Records the page's console warnings and errors, uncaught errors and unhandled rejections, and
 * follows the other page's changes. Once per page (a second call changes nothing); returns what
 * removes it again.
 */
export function installLogCapture(): () => void {
  if (removeCapture) return removeCapture;
  load();
  const originals = { warn: console.warn, error: console.error };
  const wrap = (level: LogLevel) =>
    function (this: Console, ...args: unknown[]) {
      originals[level].apply(this, args);
      record(level, consoleMessage(args), firstStack(args));
    };
  console.warn = wrap('warn');
  console.error = wrap('error');
  const onError = (event: ErrorEvent) =>
    record('error', event.message || 'Script error', event.error instanceof Error ? (event.error.stack ?? '') : '');
  const onRejection = (event: PromiseRejectionEvent) => {
    const { message, stack } = rejectionRecord(event.reason);
    record('error', message, stack);
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key !== LOG_STORE_KEY && event.key !== null) return;
    entries = reread();
    notify();
  };
  window.addEventListener('error', onError);
  window.addEventListener('unhandledrejection', onRejection);
  window.addEventListener('storage', onStorage);
  removeCapture = () => {
    removeCapture = null;
    console.warn = originals.warn;
    console.error = originals.error;
    window.removeEventListener('error', onError);
    window.removeEventListener('unhandledrejection', onRejection);
    window.removeEventListener('storage', onStorage);
  };
  return removeCapture;
}

/** The recorded entries, oldest first; the same array until the store changes. */
export function logEntries(): readonly LogEntry[] {
  load();
  return entries;
}

/** Calls `callback` after every change of the store; returns the unsubscribe function. */
export function subscribeLogs(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

/** The report body for the stored entries and `device`, at most 4 MiB of JSON. */
export function buildReport<Device>(device: Device): ReportBody<Device> {
  return buildReportBody(settings.appVersion, reread(), device);
}

/** Removes the entries a report carried; occurrences recorded since then stay. */
export function removeSent(sent: readonly ReportLog[]): void {
  try {
    write(withoutSent(reread(), sent));
  } catch {
    // As with recording: the page goes on.
  }
}
