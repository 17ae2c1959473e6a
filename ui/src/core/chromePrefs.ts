// The editor's remembered tool and display choices, stored as JSON under "score-editor:chrome".
// The grid is not among them: it starts at 1/16 each time.

export type EditorTool = 'draw' | 'select' | 'slice';
export type InstrumentId = 'harmonica' | 'piano';
export type NoteNameStyle = 'degree' | 'solfege';

export interface EditorChromePrefs {
  tool: EditorTool;
  snap: boolean;
  lead: boolean;
  instrument: InstrumentId;
  noteNames: boolean;
  noteNameStyle: NoteNameStyle;
}

export const CHROME_PREFS_KEY = 'score-editor:chrome';

export const defaultChromePrefs: EditorChromePrefs = {
  tool: 'draw',
  snap: true,
  lead: false,
  instrument: 'harmonica',
  noteNames: false,
  noteNameStyle: 'degree',
};

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

/** The stored text as prefs; a missing or broken value takes its default. */
export function parseChromePrefs(text: string | null): EditorChromePrefs {
  let stored: Record<string, unknown> = {};
  try {
    const value: unknown = text === null ? null : JSON.parse(text);
    if (value && typeof value === 'object' && !Array.isArray(value)) stored = value as Record<string, unknown>;
  } catch {
    // An unreadable value means the defaults.
  }
  return {
    tool: oneOf(stored.tool, ['draw', 'select', 'slice'], 'draw'),
    snap: stored.snap !== false,
    lead: stored.lead === true,
    instrument: oneOf(stored.instrument, ['harmonica', 'piano'], 'harmonica'),
    noteNames: stored.noteNames === true,
    noteNameStyle: oneOf(stored.noteNameStyle, ['degree', 'solfege'], 'degree'),
  };
}

export function serialiseChromePrefs(prefs: EditorChromePrefs): string {
  return JSON.stringify(prefs);
}
