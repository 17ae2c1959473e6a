// One wish: title with its status, who asked, the remark, and the support box.
import { Button } from '../../components/Button';
import type { Wish } from './wishApi';
import { statusLabel, supportBox } from './wishRules';

export function WishRow({
  wish,
  plusing,
  onPlus,
  onOpen,
}: {
  wish: Wish;
  plusing: boolean;
  onPlus: () => void;
  onOpen: () => void;
}) {
  const box = supportBox(wish);
  return (
    <li className="flex items-start gap-4 rounded-xl border border-line bg-raised p-4" data-wish={wish.id}>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          {wish.unread && <span className="size-2 shrink-0 rounded-full bg-danger" aria-label="未读" />}
          <span className="truncate text-sm font-semibold" title={wish.title}>
            {wish.title}
          </span>
          <span className="shrink-0 rounded-md bg-accent-soft px-1.5 py-0.5 text-[11px] text-accent">
            {statusLabel(wish.status)}
          </span>
        </div>
        <div className="mt-1 flex flex-wrap gap-x-3 text-xs text-muted">
          {wish.author && <span>{wish.author}</span>}
          {wish.creatorNickname && <span>提交人 {wish.creatorNickname}</span>}
          {wish.mine && <span className="text-accent">我提交的</span>}
        </div>
        {wish.remark && <p className="mt-1.5 text-sm text-muted">{wish.remark}</p>}
        {wish.status === 'rejected' && wish.reviewReason && (
          <p className="mt-1.5 text-xs text-danger">驳回原因：{wish.reviewReason}</p>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {wish.status === 'completed' && wish.songId && (
          <Button tone="plain" className="h-8 px-3" onClick={onOpen}>
            查看
          </Button>
        )}
        <div className="flex w-16 flex-col items-center rounded-lg bg-sunken px-2 py-1.5">
          <span className="text-base font-semibold tabular-nums">{wish.plusCount}</span>
          {box.kind === 'button' ? (
            <button
              type="button"
              disabled={plusing}
              onClick={onPlus}
              className="text-xs font-medium text-accent disabled:opacity-60"
            >
              +1
            </button>
          ) : (
            <span className="text-[11px] text-muted">{box.text}</span>
          )}
        </div>
      </div>
    </li>
  );
}
