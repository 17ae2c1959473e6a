// What a wish row shows, and the rules of the wish form.
import type { Wish } from './wishApi';

const STATUS_LABELS: Record<string, string> = {
  pending: '待审核',
  open: '已受理',
  completed: '已上线',
  rejected: '已驳回',
};

export function statusLabel(status: string): string {
  return STATUS_LABELS[status] ?? '已关闭';
}

/** The support box: a "+1" button only for an open wish of someone else not yet supported. */
export function supportBox(wish: Wish): { kind: 'button' } | { kind: 'label'; text: string } {
  if (wish.status === 'open' && !wish.mine && !wish.plused) return { kind: 'button' };
  if (wish.status === 'pending') return { kind: 'label', text: '审核中' };
  if (wish.status === 'completed') return { kind: 'label', text: '已上线' };
  if (wish.status === 'rejected') return { kind: 'label', text: '已驳回' };
  return { kind: 'label', text: '已+1' };
}

export function badgeText(count: number): string {
  return count > 99 ? '99+' : String(Math.max(0, count));
}

export interface WishFields {
  title: string;
  author: string;
  remark: string;
}

export const WISH_LIMITS = { title: 40, author: 32, remark: 200 } as const;

/** The trimmed form, or the reason it cannot be sent. */
export function wishForm(fields: WishFields): { error: string } | { form: WishFields } {
  const form = {
    title: fields.title.trim().slice(0, WISH_LIMITS.title),
    author: fields.author.trim().slice(0, WISH_LIMITS.author),
    remark: fields.remark.trim().slice(0, WISH_LIMITS.remark),
  };
  return form.title === '' ? { error: '请填写曲名' } : { form };
}

export function emptyText(view: 'open' | 'completed' | 'mine', query: string): string {
  if (query) return '没有找到相关心愿';
  if (view === 'mine') return '还没有心愿，提交一首或给别人的心愿 +1';
  if (view === 'completed') return '还没有已完成的心愿';
  return '暂无已受理的心愿';
}
