// The log report: the device description the desk service gets with the stored entries, and
// sending it.
import { invoke } from '../bridge';
import { buildReport, removeSent } from '../logs/clientLogs';
import { settings } from '../site/config';
import { deskRequest } from '../site/desk';
import { isOk, SERVICE_UNAVAILABLE, textMember } from '../site/envelope';
import type { ClientEnvironment } from './clientEnvironment';

/** The colour texts whose handling by the page's style engine goes into every report. */
export const COLOR_PROBE_SYNTAXES = [
  'oklch(0.705 0.156 55.4)',
  'oklch(70.5% 0.156 55.4)',
  '#ffa600',
  'oklch(from oklch(70.5% 0.156 55.4) l c h / 0.15)',
  'color-mix(in oklab, oklch(70.5% 0.156 55.4) 15%, transparent)',
] as const;

export const REPORT_SENT = '已上报';
const REPORT_FAILED = '上报失败';

export interface ColorProbe {
  syntax: string;
  acceptedColor: string;
  acceptedBackground: string;
  computedColor: string;
  computedBackground: string;
}

export interface DeviceDescription {
  collectedAt: string;
  appVersion: string;
  native: ClientEnvironment | null;
  nativeError: string;
  userAgent: string;
  userAgentData: Record<string, unknown> | null;
  language: string;
  languages: string[];
  hardwareConcurrency: number;
  deviceMemory: number | null;
  timezone: string;
  devicePixelRatio: number;
  screen: { width: number; height: number; availWidth: number; availHeight: number; colorDepth: number };
  window: { innerWidth: number; innerHeight: number };
  colorScheme: 'dark' | 'light';
  colorProbes: ColorProbe[];
}

interface UserAgentData {
  brands: unknown;
  mobile: boolean;
  platform: string;
  getHighEntropyValues?(hints: string[]): Promise<Record<string, unknown>>;
}

const HIGH_ENTROPY_HINTS = ['platform', 'platformVersion', 'architecture', 'bitness', 'wow64', 'fullVersionList'];

async function userAgentData(): Promise<Record<string, unknown> | null> {
  const data = (navigator as Navigator & { userAgentData?: UserAgentData }).userAgentData;
  if (!data) return null;
  const result: Record<string, unknown> = { brands: data.brands, mobile: data.mobile, platform: data.platform };
  try {
    const granted = (await data.getHighEntropyValues?.(HIGH_ENTROPY_HINTS)) ?? {};
    for (const hint of HIGH_ENTROPY_HINTS) if (hint in granted) result[hint] = granted[hint];
  } catch {
    // Not granted: the low-entropy values alone.
  }
  return result;
}

function colorProbe(syntax: string): ColorProbe {
  const element = document.createElement('div');
  element.style.color = syntax;
  element.style.backgroundColor = syntax;
  const accepted = { acceptedColor: element.style.color, acceptedBackground: element.style.backgroundColor };
  document.body.appendChild(element);
  const computed = getComputedStyle(element);
  const probe = { syntax, ...accepted, computedColor: computed.color, computedBackground: computed.backgroundColor };
  element.remove();
  return probe;
}

async function nativeEnvironment(): Promise<{ native: ClientEnvironment | null; nativeError: string }> {
  try {
    return { native: await invoke('client_environment', {}), nativeError: '' };
  } catch (error) {
    return { native: null, nativeError: error instanceof Error ? error.message : String(error ?? '') };
  }
}

/** Describes this machine and page for a report; never fails. */
export async function describeDevice(): Promise<DeviceDescription> {
  const { native, nativeError } = await nativeEnvironment();
  const prefersDark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  const memory = (navigator as Navigator & { deviceMemory?: number }).deviceMemory;
  return {
    collectedAt: new Date().toISOString(),
    appVersion: settings.appVersion,
    native,
    nativeError,
    userAgent: navigator.userAgent,
    userAgentData: await userAgentData(),
    language: navigator.language,
    languages: [...navigator.languages],
    hardwareConcurrency: navigator.hardwareConcurrency,
    deviceMemory: typeof memory === 'number' ? memory : null,
    timezone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    devicePixelRatio: window.devicePixelRatio,
    screen: {
      width: screen.width,
      height: screen.height,
      availWidth: screen.availWidth,
      availHeight: screen.availHeight,
      colorDepth: screen.colorDepth,
    },
    window: { innerWidth: window.innerWidth, innerHeight: window.innerHeight },
    colorScheme: prefersDark ? 'dark' : 'light',
    colorProbes: COLOR_PROBE_SYNTAXES.map(colorProbe),
  };
}

async function send(): Promise<string> {
  const body = buildReport(await describeDevice());
  let answer;
  try {
    answer = await deskRequest('/api/client/reports', { method: 'POST', body });
  } catch (error) {
    throw new Error(
      error instanceof Error && error.message === SERVICE_UNAVAILABLE ? SERVICE_UNAVAILABLE : REPORT_FAILED,
    );
  }
  if (!isOk(answer.status, answer.json)) throw new Error(textMember(answer.json, 'message') ?? REPORT_FAILED);
  removeSent(body.logs);
  return REPORT_SENT;
}

let running: Promise<string> | null = null;

/**
 * Sends the stored log entries with the device description. Resolves with "已上报" once the desk
 * service accepted them (they are then removed); rejects with its message or "上报失败" and
 * leaves the store as it was. A press while a report is on its way joins that report.
 */
export function sendReport(): Promise<string> {
  running ??= send().finally(() => {
    running = null;
  });
  return running;
}
