// The page side of the command bridge: typed commands, events in both directions, and the
// operations a page may perform on its own window. Outside the desktop program (a plain
// browser) commands fail with NOT_IN_DESKTOP and events stay inside the page.

export type Bytes = number[];

export interface MidiAnalysis {
  duration_ms: number;
  bpm: number;
}

export interface ScoreOptions {
  melodyExtract?: boolean | null;
  bassFilterBelow?: number | null;
  /** The chosen tracks by their index in the score's list; absent or null: the default choice. */
  tracks?: number[] | null;
}

/** One voice of a score as the track picker lists it. */
export interface ScoreTrack {
  index: number;
  track: number;
  /** 1 to 16. */
  channel: number;
  name: string;
  program: number | null;
  notes: number;
  low: number;
  high: number;
  percussion: boolean;
  playsByDefault: boolean;
}

/** Why the game misses a note: pressed and released inside one frame, a key struck again before
 * a frame saw it up, or a register not in place a frame ahead. */
export type LossReason = 'short' | 'repeat' | 'register';

/** A note the frame model expects the game to miss, at its score time and played pitch. */
export interface LostNote {
  t: number;
  pitch: number;
  reason: LossReason;
  /** The chance it is missed, 0 to 1. */
  chance: number;
}

export interface PerformancePrediction {
  frameRate: number;
  speed: number;
  notes: number;
  /** Expected count of lost notes. */
  lost: number;
  reasons: Record<LossReason, number>;
  lostNotes: LostNote[];
  /** Whether the schedule follows the game's frames. */
  frameRule: boolean;
}

export interface Arrangement {
  transpose: number;
  octaveFold: boolean;
  cost: number;
  notes: number;
  chords: number;
  outOfRange: number;
  outOfRangeSeconds: number;
  moved: number;
  registerChangesPerSecond: number;
  splitChords: number;
  lost: number;
}

export interface ArrangementArgs extends ScoreOptions {
  speed?: number;
  frameRate?: number;
  count?: number;
}

/** A note of a score as the native side reads it, times in seconds. */
export interface ScoreNote {
  t: number;
  dur: number;
  pitch: number;
  velocity: number;
}

export interface PreviewNote {
  t: number;
  dur: number;
  name: string;
  hold?: number;
  fade?: number;
  pitch?: number;
}

export interface HarmonicaHotkeys {
  play: number;
  stop: number;
  slower: number;
  faster: number;
  playLabel: string | null;
  slowerLabel: string | null;
  fasterLabel: string | null;
}

export interface PerformanceStartArgs extends ScoreOptions {
  speed: number;
  maxSpeed: number;
  transpose: number;
  octaveFold: boolean;
  hotkeys: HarmonicaHotkeys;
  anyKeyPause: boolean;
  rangeStart?: number;
  rangeEnd?: number;
  /** How often the game reads its keys; absent: the game's own rate, 0: no frame rule. */
  frameRate?: number;
}

export interface EditorImport {
  notes: ScoreNote[];
  bpm: number;
  title: string;
}

export interface BubbleOptions {
  id: string;
  title?: string | null;
  width?: number | null;
  height?: number | null;
  skin?: string | null;
  reload?: boolean | null;
  rememberPosition?: boolean | null;
  theme?: string | null;
  dark?: boolean | null;
}

// Arguments and result of every command the pages call; a command of a later version is
// simply absent here until it exists.
export interface Commands {
  remember_window_background: [{ dark: boolean }, null];
  create_bubble_window: [BubbleOptions, null];
  close_bubble_window: [{ id: string }, null];
  remember_bubble_position: [{ id: string }, null];
  create_score_editor_window: [{ localId?: string | null; afterClose?: boolean | null }, null];
  score_editor_report_changes: [{ hasChanges: boolean }, null];
  is_running_as_admin: [Record<string, never>, boolean];
  relaunch_as_admin: [Record<string, never>, null];
  open_external_url: [{ url: string }, null];
  open_default_apps_settings: [Record<string, never>, null];
  harmonica_analyze_midi: [{ bytes: Bytes }, MidiAnalysis];
  harmonica_peek_cached_song_id: [Record<string, never>, string | null];
  harmonica_has_cached_midi: [{ songId: string }, boolean];
  harmonica_save_local_midi: [{ localId: string; bytes: Bytes }, MidiAnalysis];
  harmonica_read_local_midi: [{ localId: string }, Bytes];
  harmonica_delete_local_midi: [{ localId: string }, null];
  harmonica_export_processed_midi: [{ localId: string } & ScoreOptions, Bytes];
  harmonica_score_notes: [{ songId: string; authorization: string } & ScoreOptions, { notes?: ScoreNote[] }];
  harmonica_score_notes_cached: [{ songId: string } & ScoreOptions, { notes?: ScoreNote[] }];
  harmonica_score_notes_local: [{ localId: string } & ScoreOptions, { notes?: ScoreNote[] }];
  preview_harmonica_cached: [{ songId: string } & ScoreOptions, { notes?: PreviewNote[] }];
  preview_harmonica_local: [{ localId: string } & ScoreOptions, { notes?: PreviewNote[] }];
  start_harmonica_ingame_cached: [{ songId: string } & PerformanceStartArgs, null];
  start_harmonica_ingame_local: [{ localId: string } & PerformanceStartArgs, null];
  harmonica_editor_import_midi: [{ bytes: Bytes }, EditorImport];
  harmonica_editor_export_midi: [{ notes: ScoreNote[]; bpm: number; title: string }, Bytes];
  set_harmonica_play_speed: [{ speed: number }, null];
  stop_harmonica_ingame: [Record<string, never>, null];
  harmonica_ingame_status: [Record<string, never>, unknown];
  harmonica_score_tracks_cached: [{ songId: string }, { tracks: ScoreTrack[] }];
  harmonica_score_tracks_local: [{ localId: string }, { tracks: ScoreTrack[] }];
  harmonica_predict_performance_cached: [{ songId: string } & PerformanceStartArgs, PerformancePrediction];
  harmonica_predict_performance_local: [{ localId: string } & PerformanceStartArgs, PerformancePrediction];
  harmonica_suggest_arrangement_cached: [
    { songId: string } & ArrangementArgs,
    { frameRate: number; speed: number; arrangements: Arrangement[] },
  ];
  harmonica_suggest_arrangement_local: [
    { localId: string } & ArrangementArgs,
    { frameRate: number; speed: number; arrangements: Arrangement[] },
  ];
  download_app_update: [{ url: string; version: string; sha256?: string; size?: number }, string];
  launch_app_update: [{ installerPath: string; version: string | null }, null];
}

export type CommandName = keyof Commands;

export type WindowOp =
  | 'read_state'
  | 'close'
  | 'destroy'
  | 'minimize'
  | 'unminimize'
  | 'toggle_maximize'
  | 'show'
  | 'focus'
  | 'set_always_on_top'
  | 'set_fullscreen'
  | 'start_dragging'
  | 'set_position'
  | 'set_size'
  | 'painted';

export interface BridgeEvent<T> {
  event: string;
  payload: T;
}

interface NativeBridge {
  invoke(cmd: string, args: unknown): Promise<unknown>;
  emit(name: string, payload: unknown): Promise<unknown>;
  window(op: string, args: unknown): Promise<unknown>;
  listen(name: string, callback: (event: BridgeEvent<unknown>) => void): () => void;
}

declare global {
  interface Window {
    __korrin?: NativeBridge;
  }
}

export const NOT_IN_DESKTOP = 'NOT_IN_DESKTOP';

export function inDesktop(): boolean {
  return window.__korrin !== undefined;
}

export function invoke<C extends CommandName>(cmd: C, args: Commands[C][0]): Promise<Commands[C][1]> {
  const native = window.__korrin;
  if (!native) return Promise.reject(NOT_IN_DESKTOP);
  return native.invoke(cmd, args) as Promise<Commands[C][1]>;
}

export function windowOp(op: WindowOp, args: Record<string, unknown> = {}): Promise<unknown> {
  const native = window.__korrin;
  if (!native) return Promise.reject(NOT_IN_DESKTOP);
  return native.window(op, args);
}

const localListeners = new Map<string, Set<(event: BridgeEvent<unknown>) => void>>();

export function listen<T>(name: string, callback: (event: BridgeEvent<T>) => void): () => void {
  const handler = callback as (event: BridgeEvent<unknown>) => void;
  const native = window.__korrin;
  if (native) return native.listen(name, handler);
  if (!localListeners.has(name)) localListeners.set(name, new Set());
  localListeners.get(name)!.add(handler);
  return () => localListeners.get(name)?.delete(handler);
}

export function emit(name: string, payload?: unknown): Promise<void> {
  const native = window.__korrin;
  if (native) return native.emit(name, payload ?? null).then(() => undefined);
  localListeners.get(name)?.forEach((callback) => callback({ event: name, payload: payload ?? null }));
  return Promise.resolve();
}

// The address under which a page shows a local file the program allows (cached map pictures).
export function assetUrl(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}
