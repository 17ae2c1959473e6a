// The body of a log report: the entries oldest first, with stacks only where there are some,
// trimmed to what the desk service takes.
import { byteLength, type LogEntry, type LogLevel, type StackRecord } from './logStore';

/** The largest report body sent, in bytes of its JSON text. */
export const MAX_REPORT_BYTES = 4 * 1024 * 1024;

export interface ReportLog {
  level: LogLevel;
  message: string;
  count: number;
  lastAt: string;
  stacks?: StackRecord[];
}

export interface ReportBody<Device> {
  appVersion: string;
  logs: ReportLog[];
  device: Device;
}

function asReportLog({ level, message, count, lastAt, stacks }: LogEntry): ReportLog {
  return stacks.length > 0 ? { level, message, count, lastAt, stacks } : { level, message, count, lastAt };
}

/**
 * The report body for `entries`. When its JSON text would reach `maxBytes`, the stacks go
 * first (oldest entries' first), then the oldest entries themselves.
 */
export function buildReportBody<Device>(
  appVersion: string,
  entries: readonly LogEntry[],
  device: Device,
  maxBytes = MAX_REPORT_BYTES,
): ReportBody<Device> {
  const logs = entries.map(asReportLog);
  const sizeOf = (log: ReportLog) => byteLength(JSON.stringify(log)) + 1;
  const sizes = logs.map(sizeOf);
  let total = byteLength(JSON.stringify({ appVersion, logs: [], device })) + sizes.reduce((a, b) => a + b, 0);
  for (let i = 0; i < logs.length && total >= maxBytes; i++) {
    if (!logs[i].stacks) continue;
    const { stacks: _dropped, ...bare } = logs[i];
    logs[i] = bare;
    const size = sizeOf(bare);
    total -= sizes[i] - size;
    sizes[i] = size;
  }
  let first = 0;
  while (first < logs.length && total >= maxBytes) total -= sizes[first++];
  return { appVersion, logs: logs.slice(first), device };
}
