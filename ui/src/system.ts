// The page-side wrappers of the elevation and system helpers: they turn the native errors into
// the guidance the pages show.
import { invoke, NOT_IN_DESKTOP } from './bridge';

export const NO_DEFAULT_BROWSER = 'NO_DEFAULT_BROWSER';
export const OPEN_FAILED = 'OPEN_FAILED';
export const NO_DEFAULT_BROWSER_MESSAGE = '当前系统没有可用的默认浏览器，请先安装浏览器并在系统设置里设为默认后再试。';

export class OpenError extends Error {
  constructor(
    readonly code: typeof NO_DEFAULT_BROWSER | typeof OPEN_FAILED,
    message: string,
  ) {
    super(message);
  }
}

const NO_BROWSER_MARKERS = ['找不到应用程序', '找不到指定的文件', '没有与指定'];
const NO_BROWSER_MARKERS_ANY_CASE = ['no application is associated', 'the specified file was not found'];

function meansNoBrowser(text: string): boolean {
  if (text === NO_DEFAULT_BROWSER) return true;
  const lower = text.toLowerCase();
  return (
    NO_BROWSER_MARKERS.some((marker) => text.includes(marker)) ||
    NO_BROWSER_MARKERS_ANY_CASE.some((marker) => lower.includes(marker))
  );
}

// Opens a web address in the user's default browser; outside the desktop program, in a new tab.
export async function openWebAddress(url: string): Promise<void> {
  try {
    await invoke('open_external_url', { url });
  } catch (error) {
    if (error === NOT_IN_DESKTOP) {
      window.open(url, '_blank', 'noopener,noreferrer');
      return;
    }
    const text = String(error ?? '');
    if (meansNoBrowser(text)) throw new OpenError(NO_DEFAULT_BROWSER, NO_DEFAULT_BROWSER_MESSAGE);
    const rest = text.replace(/^无法打开浏览器:\s*/, '');
    throw new OpenError(OPEN_FAILED, rest || '无法打开浏览器');
  }
}

export async function openDefaultAppsSettings(): Promise<void> {
  try {
    await invoke('open_default_apps_settings', {});
  } catch (error) {
    throw new Error(String(error ?? '') || '无法打开系统设置');
  }
}

// Restarts the program with administrator rights; the performance bubble closes first.
export async function restartElevated(): Promise<void> {
  await invoke('close_bubble_window', { id: 'harmonica' }).catch(() => undefined);
  await invoke('relaunch_as_admin', {});
}
