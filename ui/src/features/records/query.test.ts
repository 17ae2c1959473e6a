import { beforeEach, describe, expect, it } from 'vitest';

import { applyPoints, markNoFreeQueries, pointsStore, refundFreeQuery } from './points';
import { MAX_POLLS, POLL_INTERVAL_MS, runQuery, type QueryOutcome, type QueryPort } from './query';

const BID = '1'.repeat(32);
type Reply = { status: number; body: unknown } | 'network';

const ok = (data: unknown): Reply => ({ status: 200, body: { success: true, data } });
const fail = (status: number, body: unknown): Reply => ({ status, body: { success: false, ...(body as object) } });

/** A site behind the query's calls: scripted answers and a clock that only advances on waits. */
function fakeSite(
  submit: Reply,
  statuses: (poll: number) => Reply,
  record: Reply = ok({ mode: 2, game_data: { metadata: {} } }),
) {
  const calls: string[] = [];
  const waits: number[] = [];
  const phases: string[] = [];
  const events: string[] = [];
  const answer = async (reply: Reply) => {
    if (reply === 'network') throw new Error('offline');
    return { status: reply.status, ok: reply.status < 300, json: reply.body, text: '' };
  };
  let polls = 0;
  const port: QueryPort = {
    submit: (name, mode) => (calls.push(`submit ${name} ${mode}`), answer(submit)),
    status: (id) => (calls.push(`status ${id}`), answer(statuses(polls++))),
    record: (id) => (calls.push(`record ${id}`), answer(record)),
    sleep: async (ms) => void waits.push(ms),
  };
  const run = (signal = new AbortController().signal): Promise<QueryOutcome> =>
    runQuery(port, 'Demo', 1, signal, {
      phase: (text) => phases.push(text),
      points: (data) => (events.push('points'), applyPoints(data)),
      refunded: () => (events.push('refunded'), refundFreeQuery()),
      insufficient: () => (events.push('insufficient'), markNoFreeQueries()),
    });
  return { port, calls, waits, phases, events, run };
}

const task = (extra: object = {}) =>
  ok({ business_id: BID, status: 'pending', balance: 3, free: true, free_remaining: 2, ...extra });

describe('record query', () => {
  beforeEach(() => pointsStore.set({ balance: null, freeRemaining: null }));

  it('walks the queue to the record, waiting 1,800 ms between polls and reading the record mode', async () => {
    const queue = [
      ok({ status: 'pending', queue_pos: 2 }),
      ok({ status: 'processing', balance: 2 }),
      ok({ status: 'completed' }),
    ];
    const site = fakeSite(task(), (poll) => queue[poll]);
    expect(await site.run()).toEqual({ kind: 'record', mode: 2, gameData: { metadata: {} } });
    expect(site.waits).toEqual([POLL_INTERVAL_MS, POLL_INTERVAL_MS]);
    expect(site.phases).toEqual([
      '正在创建查询任务...',
      '已进入查询队列，等待处理...',
      '排队中，前面还有 2 位玩家...',
      '正在获取战绩数据，请稍候...',
      '数据已就绪，正在加载...',
    ]);
    expect(pointsStore.get()).toEqual({ balance: 2, freeRemaining: 2 });
  });

  it('goes straight to the record when the task is already completed', async () => {
    const site = fakeSite(task({ status: 'completed' }), () => 'network');
    expect((await site.run()).kind).toBe('record');
    expect(site.calls).toEqual(['submit Demo 1', `record ${BID}`]);
  });

  it.each([
    ['31 digits', '1'.repeat(31)],
    ['a path', `${'1'.repeat(32)}/../x`],
    ['a number', 12345],
  ])('refuses a business id of %s before any poll', async (_, id) => {
    const site = fakeSite(task({ business_id: id }), () => ok({ status: 'completed' }));
    expect(await site.run()).toEqual({ kind: 'failed', message: '业务号格式不合法' });
    expect(site.calls).toEqual(['submit Demo 1']);
  });

  it.each([
    [fail(402, {}), '积分不足，请先到个人信息页签到'],
    [fail(400, { code: 'INSUFFICIENT_POINTS', error: 'insufficient_scope' }), '积分不足，请先到个人信息页签到'],
    [fail(409, { code: 'IN_PROGRESS' }), '查询正在处理，请稍候'],
    [fail(409, { code: 'IN_PROGRESS', error: '还有一个查询' }), '还有一个查询'],
    [fail(403, { error: 'insufficient_scope', message: '登录已失效' }), '当前登录没有战绩查询权限，请重新登录'],
    [fail(401, { error: 'invalid_token', message: 'x' }), '登录已失效'],
    [fail(400, { message: '名字太长', error_description: 'd' }), '名字太长'],
    [fail(500, {}), '查询失败'],
    ['network' as Reply, '网络异常，请稍后重试'],
  ])('a refused task %j says %s', async (reply, message) => {
    const site = fakeSite(reply, () => ok({ status: 'completed' }));
    expect(await site.run()).toEqual({ kind: 'failed', message });
  });

  it('marks the free allowance used up when points are insufficient', async () => {
    pointsStore.set({ balance: 0, freeRemaining: 3 });
    const site = fakeSite(fail(402, {}), () => 'network');
    await site.run();
    expect(site.events).toEqual(['insufficient']);
    expect(pointsStore.get().freeRemaining).toBe(0);
  });

  it('ignores 429, 5xx and network failures while polling, and ends on another 4xx with its message', async () => {
    const replies: Reply[] = [fail(429, {}), 'network', fail(503, {}), fail(404, { message: '任务不存在' })];
    const site = fakeSite(task(), (poll) => replies[poll]);
    expect(await site.run()).toEqual({ kind: 'failed', message: '任务不存在' });
    expect(site.calls.filter((call) => call.startsWith('status'))).toHaveLength(4);
  });

  it.each([
    [true, true, 'pass', '上游服务暂时无法处理，本次已退回免费次数', 3],
    [false, true, 'timeout', '查询超时（5 分钟），本次查询已自动退还积分', 2],
    [true, false, 'nmerr', '没有找到这个玩家，本次不退回免费次数', 2],
  ])('free %s, refunded %s, status %s says %s and leaves %s free', async (free, refunded, status, message, left) => {
    const site = fakeSite(task({ free }), () => ok({ status, refunded_now: refunded }));
    expect(await site.run()).toEqual({ kind: 'failed', message });
    expect(pointsStore.get().freeRemaining).toBe(left);
  });

  it('never raises the free allowance above 5', () => {
    applyPoints({ free_remaining: 5 });
    refundFreeQuery();
    expect(pointsStore.get().freeRemaining).toBe(5);
  });

  it.each([
    ['an unknown status', () => ok({ status: 'weird' }), '查询状态无法识别'],
    ['200 pending polls', () => ok({ status: 'pending' }), '轮询超时，请稍后再试'],
  ])('%s ends the query', async (_, statuses, message) => {
    const site = fakeSite(task(), statuses);
    expect(await site.run()).toEqual({ kind: 'failed', message });
    if (message === '轮询超时，请稍后再试') expect(site.waits).toHaveLength(MAX_POLLS - 1);
  });

  it.each([
    [ok({ mode: 1 }), '拉取战绩失败'],
    ['network' as Reply, '网络异常，拉取战绩失败'],
    [fail(404, { message: '战绩不存在' }), '战绩不存在'],
  ])('a record answer %j says %s', async (record, message) => {
    const site = fakeSite(task({ status: 'completed' }), () => 'network', record);
    expect(await site.run()).toEqual({ kind: 'failed', message });
  });

  it('stops waiting when the page is left and reports nothing more', async () => {
    const site = fakeSite(task(), () => ok({ status: 'pending' }));
    const controller = new AbortController();
    site.port.sleep = (_, signal) =>
      new Promise((_resolve, reject) => signal.addEventListener('abort', () => reject(signal.reason)));
    const running = site.run(controller.signal);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const seen = site.phases.length;
    controller.abort();
    expect(await running).toEqual({ kind: 'aborted' });
    expect(site.phases).toHaveLength(seen);
    expect(site.calls.filter((call) => call.startsWith('status'))).toHaveLength(1);
  });
});
