// A length as the lists, dialogs and the performance bubble show it.

/** A length in milliseconds as minutes:seconds, the seconds rounded and always two digits; never
 * negative. */
export function formatLength(durationMs: number): string {
  const seconds = Math.max(0, Math.round((Number.isFinite(durationMs) ? durationMs : 0) / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}
