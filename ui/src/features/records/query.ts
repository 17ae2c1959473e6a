// One record query: the task is created, followed through the site's queue, and its record
// fetched. Every wait ends with the signal, and a result after it is aborted is never reported.
import { isObject, textMember } from '../../site/envelope';
import type { SiteResponse } from '../../site/site';
import type { Mode } from './ranks';

export const MAX_POLLS = 200;
export const POLL_INTERVAL_MS = 1800;

type Answer = SiteResponse<unknown>;

/** The calls a query makes; the page gives the site routines, tests give fakes. */
export interface QueryPort {
  submit(username: string, mode: Mode): Promise<Answer>;
  status(businessId: string): Promise<Answer>;
  record(businessId: string): Promise<Answer>;
  /** Waits `ms`, rejecting when the signal aborts. */
  sleep(ms: number, signal: AbortSignal): Promise<void>;
}

export interface QueryHooks {
  phase(text: string): void;
  /** An answer's data, which may bring the balance and free allowance. */
  points(data: Record<string, unknown>): void;
  refunded(): void;
  insufficient(): void;
}

export type QueryOutcome =
  | { kind: 'record'; mode: Mode; gameData: Record<string, unknown> }
  | { kind: 'failed'; message: string }
  | { kind: 'aborted' };

class QueryFailure extends Error {}

const dataOf = (answer: Answer): Record<string, unknown> => {
  const json = answer.json;
  return isObject(json) && isObject(json.data) ? json.data : {};
};

/** The words for a refused query task, checked in a fixed order. */
export function submitErrorText(answer: Answer): { message: string; insufficient: boolean } {
  const body = answer.json;
  const code = isObject(body) ? body.code : undefined;
  const error = textMember(body, 'error');
  if (code === 'INSUFFICIENT_POINTS' || answer.status === 402) {
    return { message: '积分不足，请先到个人信息页签到', insufficient: true };
  }
  if (code === 'IN_PROGRESS') return { message: error ?? '查询正在处理，请稍候', insufficient: false };
  if (error === 'insufficient_scope' || code === 'insufficient_scope') {
    return { message: '当前登录没有战绩查询权限，请重新登录', insufficient: false };
  }
  if (error === 'invalid_token' || textMember(body, 'message') === '登录已失效')
    return { message: '登录已失效', insufficient: false };
  return {
    message: error ?? textMember(body, 'message') ?? textMember(body, 'error_description') ?? '查询失败',
    insufficient: false,
  };
}

const succeeded = (answer: Answer) => answer.ok && isObject(answer.json) && answer.json.success === true;

const ENDINGS: Record<string, [free: string, paid: string]> = {
  nmerr: ['没有找到这个玩家，本次不退回免费次数', '没有找到这个玩家，本次查询不退还积分'],
  pass: ['上游服务暂时无法处理，本次已退回免费次数', '上游服务暂时无法处理，本次查询已自动退还积分'],
  timeout: ['查询超时（5 分钟），本次已退回免费次数', '查询超时（5 分钟），本次查询已自动退还积分'],
};
const KNOWN_STATUSES = new Set(['pending', 'processing', 'completed', ...Object.keys(ENDINGS)]);

export function pendingText(queuePos: unknown): string {
  return typeof queuePos === 'number' && queuePos > 0
    ? `排队中，前面还有 ${queuePos} 位玩家...`
    : '已进入查询队列，等待处理...';
}

async function network<T>(call: () => Promise<T>, message: string): Promise<T> {
  try {
    return await call();
  } catch {
    throw new QueryFailure(message);
  }
}

export async function runQuery(
  port: QueryPort,
  username: string,
  mode: Mode,
  signal: AbortSignal,
  hooks: QueryHooks,
): Promise<QueryOutcome> {
  const live = () => !signal.aborted;
  // Hooks fire only while the query is still the page's current one.
  const guarded: QueryHooks = {
    phase: (t) => live() && hooks.phase(t),
    points: (d) => live() && hooks.points(d),
    refunded: () => live() && hooks.refunded(),
    insufficient: () => live() && hooks.insufficient(),
  };
  try {
    const outcome = await follow(port, username, mode, signal, guarded);
    return live() ? outcome : { kind: 'aborted' };
  } catch (error) {
    if (!live()) return { kind: 'aborted' };
    if (error instanceof QueryFailure) return { kind: 'failed', message: error.message };
    throw error;
  }
}

async function follow(
  port: QueryPort,
  username: string,
  mode: Mode,
  signal: AbortSignal,
  hooks: QueryHooks,
): Promise<QueryOutcome> {
  hooks.phase('正在创建查询任务...');
  const created = await network(() => port.submit(username, mode), '网络异常，请稍后重试');
  if (signal.aborted) return { kind: 'aborted' };
  if (!succeeded(created)) {
    const { message, insufficient } = submitErrorText(created);
    if (insufficient) hooks.insufficient();
    throw new QueryFailure(message);
  }
  const task = dataOf(created);
  const businessId = typeof task.business_id === 'string' ? task.business_id : String(task.business_id ?? '');
  // The id goes into a path, so nothing but the 32 digits may pass.
  if (!/^\d{32}$/.test(businessId)) throw new QueryFailure('业务号格式不合法');
  hooks.points(task);
  const free = task.free === true;
  const status = typeof task.status === 'string' ? task.status : 'pending';
  if (status !== 'completed') {
    hooks.phase(status === 'processing' ? '正在获取战绩数据，请稍候...' : pendingText(undefined));
    await pollUntilCompleted(port, businessId, free, signal, hooks);
  }
  return fetchRecord(port, businessId, mode, signal, hooks);
}

async function pollUntilCompleted(
  port: QueryPort,
  businessId: string,
  free: boolean,
  signal: AbortSignal,
  hooks: QueryHooks,
): Promise<void> {
  for (let poll = 0; poll < MAX_POLLS; poll++) {
    if (poll > 0) await port.sleep(POLL_INTERVAL_MS, signal);
    if (signal.aborted) throw new QueryFailure('');
    let answer: Answer;
    try {
      answer = await port.status(businessId);
    } catch {
      continue;
    }
    if (signal.aborted) throw new QueryFailure('');
    if (answer.status >= 400 && answer.status < 500 && answer.status !== 429) {
      throw new QueryFailure(textMember(answer.json, 'message') ?? textMember(answer.json, 'error') ?? '查询失败');
    }
    if (!succeeded(answer)) continue;
    const data = dataOf(answer);
    hooks.points(data);
    const status = data.status;
    if (typeof status !== 'string' || !KNOWN_STATUSES.has(status)) throw new QueryFailure('查询状态无法识别');
    if (status === 'completed') return;
    if (status === 'pending') hooks.phase(pendingText(data.queue_pos));
    else if (status === 'processing') hooks.phase('正在获取战绩数据，请稍候...');
    else {
      if (data.refunded_now === true && free) hooks.refunded();
      throw new QueryFailure(ENDINGS[status][free ? 0 : 1]);
    }
  }
  throw new QueryFailure('轮询超时，请稍后再试');
}

async function fetchRecord(
  port: QueryPort,
  businessId: string,
  mode: Mode,
  signal: AbortSignal,
  hooks: QueryHooks,
): Promise<QueryOutcome> {
  hooks.phase('数据已就绪，正在加载...');
  const answer = await network(() => port.record(businessId), '网络异常，拉取战绩失败');
  if (signal.aborted) return { kind: 'aborted' };
  if (!succeeded(answer))
    throw new QueryFailure(textMember(answer.json, 'message') ?? textMember(answer.json, 'error') ?? '拉取战绩失败');
  const data = dataOf(answer);
  if (!isObject(data.game_data)) throw new QueryFailure('拉取战绩失败');
  const recordMode = Number(data.mode);
  return {
    kind: 'record',
    mode: recordMode === 1 || recordMode === 2 || recordMode === 3 ? recordMode : mode,
    gameData: data.game_data,
  };
}
