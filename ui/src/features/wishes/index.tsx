// The wish list tab of the autoplay page and its unread badge.
import { useEffect, useMemo, useRef, useState } from 'react';

import { Button } from '../../components/Button';
import { errorText } from '../../lib/errorText';
import { createPagedLoader, observeSentinel } from '../../lib/pagedLoader';
import { useStore } from '../../lib/store';
import { useAccount } from '../../account/AccountContext';
import type { Song } from '../../core/song';
import { notify } from '../../lib/notices';
import { clearUnread, unreadStore, watchUnread } from './unread';
import type { Wish, WishView } from './wishApi';
import { deskWishPort, type WishPort } from './wishPort';
import { badgeText, emptyText } from './wishRules';
import { WishRow } from './WishRow';
import { SubmitWishDialog } from './SubmitWishDialog';

export interface WishTabProps {
  /** The applied search text (trimmed, at most 40 code points). */
  query: string;
  /** "查看" on a completed wish: the page opens the song in its side panel. */
  onOpenSong: (song: Song) => void;
  port?: WishPort;
}

function ViewToggle({
  on,
  label,
  badge,
  onClick,
}: {
  on: boolean;
  label: string;
  badge?: number;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      aria-pressed={on}
      onClick={onClick}
      className={`relative h-8 rounded-lg border px-3 text-sm transition-colors ${on ? 'border-accent bg-accent-soft font-medium text-accent' : 'border-line text-muted hover:text-ink'}`}
    >
      {label}
      {badge !== undefined && badge > 0 && (
        <span className="absolute -top-1.5 -right-1.5 min-w-4 rounded-full bg-danger px-1 text-[10px] leading-4 text-danger-ink">
          {badgeText(badge)}
        </span>
      )}
    </button>
  );
}

/** The tab's own controls and list. */
export function WishTab({ query, onOpenSong, port = deskWishPort }: WishTabProps) {
  const [view, setView] = useState<WishView>('open');
  const [submitting, setSubmitting] = useState(false);
  const [plusing, setPlusing] = useState<string | null>(null);
  // Guards "+1" synchronously: two presses in one frame still send one call.
  const plusRunning = useRef(false);
  const unread = useWishUnreadCount(port);
  const loader = useMemo(
    () => createPagedLoader<Wish>({ fetchPage: () => Promise.reject(new Error('')), idOf: (wish) => wish.id }),
    [],
  );
  const state = useStore(loader.store);
  const sentinel = useRef<HTMLDivElement>(null);
  // Merged answers of "+1", shown over the loaded rows.
  const [updated, setUpdated] = useState<Record<string, Wish>>({});

  useEffect(() => {
    setUpdated({});
    loader.reset((page, signal) => port.list(view, page, query, signal));
  }, [loader, view, query, port]);
  useEffect(() => () => loader.dispose(), [loader]);

  // Leaving "我的心愿", by another view or by leaving the page, marks its notices read.
  useEffect(() => {
    if (view !== 'mine') return;
    return () => {
      clearUnread();
      port.markRead().catch(() => undefined);
    };
  }, [view, port]);

  useEffect(() => {
    const element = sentinel.current;
    if (!element) return;
    return observeSentinel(element, () => loader.loadMore());
  }, [loader, state.items.length, state.hasMore]);

  const toggle = (next: WishView) => setView((current) => (current === next ? 'open' : next));

  const plus = async (wish: Wish) => {
    if (plusRunning.current) return;
    plusRunning.current = true;
    setPlusing(wish.id);
    try {
      const merged = await port.plus(wish.id);
      if (merged) setUpdated((current) => ({ ...current, [merged.id]: merged }));
      notify('success', '已 +1');
    } catch (error) {
      notify('error', errorText(error, '+1 失败'));
    } finally {
      plusRunning.current = false;
      setPlusing(null);
    }
  };

  const open = (wish: Wish) => port.song(wish.songId).then(onOpenSong, () => notify('error', '曲谱加载失败'));

  const rows = state.items.map((wish) => updated[wish.id] ?? wish);
  return (
    <div className="space-y-4">
      <div className="flex items-center gap-2">
        <ViewToggle on={view === 'completed'} label="已完成心愿" onClick={() => toggle('completed')} />
        <ViewToggle on={view === 'mine'} label="我的心愿" badge={unread} onClick={() => toggle('mine')} />
        <Button tone="primary" className="ml-auto h-8" onClick={() => setSubmitting(true)}>
          提交心愿
        </Button>
      </div>
      {state.firstPageError !== null ? (
        <div className="flex items-center gap-3 text-sm text-danger">
          {state.firstPageError}
          <Button className="h-8" onClick={() => loader.retry()}>
            重试
          </Button>
        </div>
      ) : rows.length === 0 ? (
        <p className="py-8 text-center text-sm text-muted">{state.loading ? '加载心愿中…' : emptyText(view, query)}</p>
      ) : (
        <ul className="space-y-2.5">
          {rows.map((wish) => (
            <WishRow
              key={wish.id}
              wish={wish}
              plusing={plusing !== null}
              onPlus={() => void plus(wish)}
              onOpen={() => void open(wish)}
            />
          ))}
        </ul>
      )}
      {rows.length > 0 && (
        <div ref={sentinel} className="py-2 text-center text-xs text-muted">
          {state.moreFailed ? (
            <button type="button" onClick={() => loader.retry()} className="text-danger">
              加载失败，点击重试
            </button>
          ) : state.loading ? (
            '加载心愿中…'
          ) : null}
        </div>
      )}
      <SubmitWishDialog
        port={port}
        open={submitting}
        onClose={() => setSubmitting(false)}
        onSubmitted={() => view !== 'completed' && loader.reset()}
      />
    </div>
  );
}

/** Unread wish notices of the signed-in player, polled while signed in. */
export function useWishUnreadCount(port: WishPort = deskWishPort): number {
  const signedIn = useAccount().state.status === 'signedIn';
  useEffect(() => {
    if (!signedIn) {
      clearUnread();
      return;
    }
    return watchUnread(port.unreadCount);
  }, [signedIn, port]);
  return useStore(unreadStore);
}
