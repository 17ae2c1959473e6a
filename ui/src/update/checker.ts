// The main window's version check and its prompt, without the view: which prompt shows, the
// snooze box, the settings page's "检查更新", and accepting an update (download with progress,
// then the hand-off to upgrader). The frame renders `state` whenever `onChange` fires.

import { errorText } from '../lib/errorText';
import type { LatestVersion, VersionAnswers } from './desk-version';
import { isSnoozed, snooze } from './snooze';
import { compareVersions } from './version';

export const CHECK_INTERVAL_MS = 300_000;

export type Prompt =
  { kind: 'update'; latest: LatestVersion; offerSnooze: boolean } | { kind: 'blocked'; latest: LatestVersion | null };

export interface UpdateState {
  prompt: Prompt | null;
  snoozeTicked: boolean;
  downloading: boolean;
  // 0..1, shown in the "立即重启" button while downloading.
  progress: number;
  // The error notice of the last failed update.
  error: string | null;
  // The settings page's button reads "检查中…" and is disabled while true.
  settingsChecking: boolean;
}

export interface CheckerDeps {
  runningVersion: string;
  fetchAnswers: () => Promise<VersionAnswers>;
  store: Pick<Storage, 'getItem' | 'setItem'>;
  now: () => number;
  setInterval: (run: () => void, ms: number) => unknown;
  clearInterval: (handle: unknown) => void;
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<() => void>;
}

// What a check shows: a prompt, nothing, or (no check answer) a failure.
export function decidePrompt(
  answers: VersionAnswers,
  runningVersion: string,
  manual: boolean,
  snoozed: (version: string) => boolean,
): Prompt | null | 'failed' {
  if (!answers.check) return 'failed';
  if (!answers.check.allowed) return { kind: 'blocked', latest: answers.latest };
  const latest = answers.latest;
  if (!latest || compareVersions(latest.version, runningVersion) <= 0) return null;
  if (!manual && snoozed(latest.version)) return null;
  return { kind: 'update', latest, offerSnooze: !manual };
}

function samePrompt(a: Prompt | null, b: Prompt): boolean {
  return a !== null && a.kind === b.kind && a.latest?.version === b.latest?.version;
}

export class UpdateChecker {
  state: UpdateState = {
    prompt: null,
    snoozeTicked: false,
    downloading: false,
    progress: 0,
    error: null,
    settingsChecking: false,
  };
  onChange: (state: UpdateState) => void = () => undefined;

  constructor(private readonly deps: CheckerDeps) {}

  // Checks now and every five minutes; the returned function stops the checks.
  start(): () => void {
    void this.check(false);
    const handle = this.deps.setInterval(() => void this.check(false), CHECK_INTERVAL_MS);
    return () => this.deps.clearInterval(handle);
  }

  // The settings page's "检查更新": ignores the snooze, never offers it, and says what it found
  // when no prompt results.
  async checkFromSettings(): Promise<'检查更新失败' | '已是最新版本' | null> {
    if (this.state.settingsChecking) return null;
    this.set({ settingsChecking: true });
    try {
      const outcome = await this.check(true);
      if (outcome === 'failed') return '检查更新失败';
      return outcome === 'prompt' ? null : '已是最新版本';
    } finally {
      this.set({ settingsChecking: false });
    }
  }

  async check(manual: boolean): Promise<'prompt' | 'none' | 'failed'> {
    const answers = await this.deps.fetchAnswers();
    const prompt = decidePrompt(answers, this.deps.runningVersion, manual, (version) =>
      isSnoozed(this.deps.store, version, this.deps.now()),
    );
    if (prompt === 'failed' || prompt === null) return prompt === null ? 'none' : 'failed';
    // A prompt that is downloading stays; the periodic check also keeps one that already shows
    // this version, with its tick box as the user left it.
    if (this.state.downloading || (!manual && samePrompt(this.state.prompt, prompt))) return 'prompt';
    this.set({ prompt, snoozeTicked: false, error: null, progress: 0 });
    return 'prompt';
  }

  setSnoozeTicked(ticked: boolean): void {
    this.set({ snoozeTicked: ticked });
  }

  // "稍后再说".
  later(): void {
    const prompt = this.state.prompt;
    if (prompt?.kind === 'update' && prompt.offerSnooze && this.state.snoozeTicked) {
      snooze(this.deps.store, prompt.latest.version, this.deps.now());
    }
    this.set({ prompt: null, snoozeTicked: false, error: null });
  }

  // "立即重启": downloads with progress, then hands over to upgrader, which quits the program.
  async accept(): Promise<void> {
    const prompt = this.state.prompt;
    const latest = prompt?.latest;
    if (this.state.downloading || !prompt || !latest?.downloadUrl) return;
    this.set({ downloading: true, progress: 0, error: null });
    let unlisten: (() => void) | undefined;
    try {
      unlisten = await this.deps.listen('app-update-progress', (payload) => {
        const fraction = (payload as { fraction?: unknown } | null)?.fraction;
        if (typeof fraction === 'number') this.set({ progress: Math.min(1, Math.max(0, fraction)) });
      });
      const args: Record<string, unknown> = { url: latest.downloadUrl, version: latest.version };
      if (latest.sha256 !== undefined) args.sha256 = latest.sha256;
      if (latest.size !== undefined) args.size = latest.size;
      const installerPath = await this.deps.invoke('download_app_update', args);
      this.set({ progress: 1 });
      if (prompt.kind === 'update' && prompt.offerSnooze && this.state.snoozeTicked) {
        snooze(this.deps.store, latest.version, this.deps.now());
      }
      await this.deps.invoke('launch_app_update', { installerPath, version: latest.version });
    } catch (error) {
      this.set({ error: errorText(error, '下载更新失败'), progress: 0 });
    } finally {
      unlisten?.();
      this.set({ downloading: false });
    }
  }

  private set(change: Partial<UpdateState>): void {
    this.state = { ...this.state, ...change };
    this.onChange(this.state);
  }
}
