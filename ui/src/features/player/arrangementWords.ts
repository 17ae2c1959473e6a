// The arrangement figures and the loss forecast in a player's words.
import type { Arrangement, LossReason, PerformancePrediction } from '../../bridge';

function transposeWords(transpose: number): string {
  if (transpose === 0) return '原调';
  return transpose > 0 ? `升 ${transpose} 个半音` : `降 ${-transpose} 个半音`;
}

/** What the suggestion changes: its transposition and fold. */
export function arrangementTitle(arrangement: Pick<Arrangement, 'transpose' | 'octaveFold'>): string {
  return `${transposeWords(arrangement.transpose)} · ${arrangement.octaveFold ? '等价八度' : '不折叠八度'}`;
}

/** Its figures, e.g. "全部在音域内 · 每秒换区 0.8 次 · 不丢音". */
export function arrangementFigures(arrangement: Arrangement): string {
  const words: string[] = [];
  const dropped = arrangement.outOfRange - arrangement.moved;
  if (arrangement.outOfRange === 0) words.push('全部在音域内');
  if (arrangement.moved > 0) words.push(`${arrangement.moved} 个音移八度`);
  if (dropped > 0) words.push(`${dropped} 个音超出音域`);
  words.push(`每秒换区 ${arrangement.registerChangesPerSecond.toFixed(1)} 次`);
  if (arrangement.splitChords > 0) words.push(`${arrangement.splitChords} 个和弦分帧按`);
  words.push(arrangement.lost > 0 ? `丢 ${arrangement.lost} 个音` : '不丢音');
  return words.join(' · ');
}

const REASON_WORDS: Record<LossReason, string> = {
  short: '按得太短，一帧内就松开',
  repeat: '同一个键连按太快',
  register: '换区来不及',
};

function speedWords(speed: number): string {
  return `速度 ${Number(speed.toFixed(2))}×`;
}

/** The forecast before a start, e.g. "速度 1.5× 下 12 个音会被吞", and why, largest reason first. */
export function lossForecast(prediction: PerformancePrediction): { headline: string; reasons: string[] } {
  const lost = Math.round(prediction.lost);
  if (lost === 0) return { headline: `${speedWords(prediction.speed)} 下不丢音`, reasons: [] };
  const reasons = (Object.entries(prediction.reasons) as [LossReason, number][])
    .map(([reason, count]) => [reason, Math.round(count)] as const)
    .filter(([, count]) => count > 0)
    .sort((a, b) => b[1] - a[1])
    .map(([reason, count]) => `${count} 个${REASON_WORDS[reason]}`);
  return { headline: `${speedWords(prediction.speed)} 下 ${lost} 个音会被吞`, reasons };
}

/** The frame rate the forecast assumed, and whether the schedule follows it. */
export function frameWords(prediction: PerformancePrediction): string {
  const rate = `按游戏每秒 ${Number(prediction.frameRate.toFixed(1))} 帧估算`;
  return prediction.frameRule ? rate : `${rate}（未按帧排布）`;
}
