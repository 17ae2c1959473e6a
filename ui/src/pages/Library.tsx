// The score library: tabs and their controls, the list of the chosen tab, and the side panel of
// the selected song.
import { LoaderCircle } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type ComponentType } from 'react';

import { Button } from '../components/Button';
import { Segmented } from '../components/Segmented';
import { Switch } from '../components/Switch';
import { observeSentinel } from '../lib/pagedLoader';
import { useStore } from '../lib/store';
import { siteCall, type SiteCall } from '../site/site';
import { useAccount } from '../account/AccountContext';
import { AddLocalScoreButton } from '../features/localScores/AddLocalScoreDialog';
import { LocalScoreActions } from '../features/localScores/LocalScoreActions';
import { useLocalSongs } from '../features/localScores/useLocalSongs';
import { notify } from '../lib/notices';
import { useWishUnreadCount, WishTab } from '../features/wishes';
import { badgeText } from '../features/wishes/wishRules';
import { CommentsDialog } from '../features/library/CommentsDialog';
import { DifficultyMenu, SortAndDifficultyMenu } from '../features/library/FilterMenu';
import { favoriteIds, setFavorite, setUseCount, useCounts } from '../features/library/libraryState';
import { LoginPrompt } from '../features/library/LoginPrompt';
import { SearchBox } from '../features/library/SearchBox';
import { SocialBar } from '../features/library/SocialBar';
import { createSocialToggle, FAVORITE, LIKE, type SocialPort } from '../features/library/social';
import { isLocalSongId, type Difficulty, type Song } from '../core/song';
import { filterLocal, type LibraryTab, type ListFilter, type LocalView } from '../features/library/songList';
import { isVisible, type SortOrder } from '../core/songRules';
import { SongPanel, type SongPanelProps } from './SongPanel';
import { SongRow } from '../features/library/SongRow';
import { useOnlineList } from '../features/library/useOnlineList';

const TABS: ReadonlyArray<{ id: LibraryTab; label: string }> = [
  { id: 'all', label: '全部' },
  { id: 'favorites', label: '我的收藏' },
  { id: 'local', label: '本地曲谱' },
  { id: 'wishes', label: '心愿单' },
];

interface Selection {
  song: Song;
  /** Opened from a wish: it stays while it is in no list. */
  fromWish: boolean;
}

/** Why a view of the library needs an account and how its sign-in button reads; null when it shows without one. */
function loginNeeded(tab: LibraryTab, localView: LocalView): { text: string; action: string } | null {
  if (tab === 'favorites') return { text: '登录后可收藏曲谱，并在这里快速查看', action: '登录' };
  if (tab === 'local')
    return localView === 'online' ? { text: '登录后可查看已上传到线上的曲谱', action: '登录' } : null;
  return { text: '需要登录后才能使用口琴曲谱功能', action: '去登录' };
}

function emptyText(filter: { tab: LibraryTab; localView: LocalView; officialOnly: boolean; query: string }): string {
  if (filter.query) return '没有找到相关曲谱';
  if (filter.tab === 'favorites') return '还没有收藏曲谱';
  if (filter.tab === 'local')
    return filter.localView === 'online' ? '还没有上传到线上的曲谱' : '还没有本地曲谱，点击右上角添加';
  if (filter.officialOnly) return '暂无官方曲谱';
  return '暂无曲谱';
}

interface LibraryProps {
  /** Where the lists, likes and favourites go: the main site, or a test's fake. */
  site?: SiteCall;
  /** The selected song's side panel. */
  Panel?: ComponentType<SongPanelProps>;
}

export function Library({ site = siteCall, Panel = SongPanel }: LibraryProps) {
  const account = useAccount();
  const signedIn = account.state.status === 'signedIn';
  const nickname = account.state.user?.nickname ?? '';
  const [tab, setTab] = useState<LibraryTab>('all');
  const [localView, setLocalView] = useState<LocalView>('local');
  const [sort, setSort] = useState<SortOrder | null>(null);
  const [difficulties, setDifficulties] = useState<Record<'all' | 'favorites', Difficulty[]>>({
    all: [],
    favorites: [],
  });
  const [officialOnly, setOfficialOnly] = useState(false);
  const [query, setQuery] = useState('');
  const [selection, setSelection] = useState<Selection | null>(null);
  const [commentsFor, setCommentsFor] = useState<Song | null>(null);
  const unread = useWishUnreadCount();

  const login = signedIn ? null : loginNeeded(tab, localView);
  const onlineTab = !login && (tab === 'all' || tab === 'favorites' || (tab === 'local' && localView === 'online'));
  const filter: ListFilter | null = onlineTab
    ? {
        tab,
        localView,
        sort,
        difficulties: tab === 'local' ? [] : difficulties[tab as 'all' | 'favorites'],
        officialOnly,
        query,
      }
    : null;
  const online = useOnlineList(filter, nickname, site);
  const local = useLocalSongs();
  const showsLocal = tab === 'local' && localView === 'local';
  const localShown = useMemo(() => filterLocal(local.songs, query), [local.songs, query]);
  const favorites = useStore(favoriteIds);
  const counts = useStore(useCounts);

  // Whether the selected song dropped out is judged once per generation, after its page 1
  // arrived: switching tabs or searching alone never closes the panel (and stops nothing).
  const judged = useRef(-1);
  const { generation, page, items } = online.state;
  useEffect(() => {
    if (!onlineTab || page < 1 || judged.current === generation) return;
    judged.current = generation;
    setSelection((current) =>
      current && !current.fromWish && !items.some((song) => song.songId === current.song.songId) ? null : current,
    );
  }, [onlineTab, generation, page, items]);
  // Signing out leaves only a local score's panel open.
  useEffect(() => {
    if (!signedIn) setSelection((current) => (current && isLocalSongId(current.song.songId) ? current : null));
  }, [signedIn]);
  useEffect(() => {
    if (!showsLocal) return;
    setSelection((current) =>
      current && !current.fromWish && !localShown.some((song) => song.songId === current.song.songId) ? null : current,
    );
  }, [showsLocal, localShown]);

  const port = useMemo<SocialPort>(
    () => ({
      signedIn: () => account.store.get().status === 'signedIn',
      post: (path, body) => site('POST', path, body),
      warn: (text) => notify('warning', text),
    }),
    [account.store, site],
  );
  const like = useMemo(() => createSocialToggle(LIKE, port), [port]);
  const favorite = useMemo(() => createSocialToggle(FAVORITE, port), [port]);
  const { patch } = online;

  const view = (song: Song) =>
    setSelection((current) => (current?.song.songId === song.songId ? null : { song, fromWish: false }));
  const onUseCount = useCallback((songId: string, count: number) => setUseCount(songId, count), []);

  // Observing again after every load lets a sentinel that stayed in view ask for the next page.
  const sentinel = useRef<HTMLDivElement>(null);
  const { loader } = online;
  const { loading } = online.state;
  useEffect(() => {
    const element = sentinel.current;
    if (!element || !onlineTab || loading) return;
    return observeSentinel(element, () => loader.loadMore());
  }, [loader, onlineTab, generation, page, loading]);

  const shown = onlineTab ? online.state.items : showsLocal ? localShown : [];
  const panelSong = selection ? (shown.find((song) => song.songId === selection.song.songId) ?? selection.song) : null;

  const rowFor = (song: Song, index: number) => {
    const visible = isVisible(song);
    const isLocal = showsLocal;
    const favorited = favorites.has(song.songId);
    const social =
      visible && !isLocal ? (
        <SocialBar
          liked={song.liked}
          likeCount={song.likeCount}
          favorited={favorited}
          favoriteCount={song.favoriteCount}
          commentCount={song.commentCount}
          useCount={counts.get(song.songId) ?? song.useCount}
          onLike={() =>
            void like(song.songId, { on: song.liked, count: song.likeCount }, (state) =>
              patch(song.songId, { liked: state.on, likeCount: state.count }),
            )
          }
          onFavorite={() =>
            void favorite(song.songId, { on: favorited, count: song.favoriteCount }, (state) => {
              patch(song.songId, { favorited: state.on, favoriteCount: state.count });
              setFavorite(song.songId, state.on);
            })
          }
          onComments={() => setCommentsFor(song)}
        />
      ) : undefined;
    const selected = selection?.song.songId === song.songId;
    return (
      <SongRow
        key={song.songId}
        song={song}
        rowNumber={index + 1}
        selected={selected}
        social={social}
        actions={
          <>
            {isLocal && (
              <LocalScoreActions
                song={song}
                onDeleting={() => setSelection((current) => (current?.song.songId === song.songId ? null : current))}
                onDeleted={local.reload}
              />
            )}
            {visible && (
              <Button tone={selected ? 'primary' : 'plain'} className="h-8 px-3" onClick={() => view(song)}>
                查看
              </Button>
            )}
          </>
        }
      />
    );
  };

  const state = online.state;
  const listBody = () => {
    if (login) return <LoginPrompt text={login.text} action={login.action} />;
    if (tab === 'wishes')
      return <WishTab query={query} onOpenSong={(song) => setSelection({ song, fromWish: true })} />;
    if (onlineTab && state.firstPageError !== null) {
      return (
        <div className="flex flex-col items-center gap-3 py-16 text-sm text-muted">
          <span>{state.firstPageError}</span>
          <Button onClick={() => online.loader.retry()}>重试</Button>
        </div>
      );
    }
    if (onlineTab && state.loading && state.items.length === 0) {
      return (
        <div className="flex items-center justify-center gap-2 py-16 text-sm text-muted">
          <LoaderCircle size={16} className="animate-spin" aria-hidden />
          加载曲谱中…
        </div>
      );
    }
    if (shown.length === 0)
      return (
        <p className="py-16 text-center text-sm text-muted">{emptyText({ tab, localView, officialOnly, query })}</p>
      );
    return (
      <>
        <ul className="flex flex-col gap-2">{shown.map(rowFor)}</ul>
        {onlineTab && state.loading && (
          <div className="flex items-center justify-center gap-2 py-4 text-sm text-muted">
            <LoaderCircle size={15} className="animate-spin" aria-hidden />
            加载更多
          </div>
        )}
        {onlineTab && state.moreFailed && (
          <button
            type="button"
            onClick={() => online.loader.retry()}
            className="w-full py-4 text-center text-sm text-danger hover:underline"
          >
            加载失败，点击重试
          </button>
        )}
      </>
    );
  };

  const setTabDifficulties = (which: 'all' | 'favorites') => (next: Difficulty[]) =>
    setDifficulties((current) => ({ ...current, [which]: next }));

  return (
    <div className="flex items-start gap-5">
      <div className="min-w-0 flex-1">
        <div role="tablist" aria-label="曲谱分类" className="mb-4 flex gap-1 border-b border-line">
          {TABS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              aria-selected={tab === entry.id}
              onClick={() => setTab(entry.id)}
              className={`relative -mb-px flex items-center gap-1.5 border-b-2 px-3 pb-2 text-sm transition-colors ${tab === entry.id ? 'border-accent font-medium text-ink' : 'border-transparent text-muted hover:text-ink'}`}
            >
              {entry.label}
              {entry.id === 'wishes' && unread > 0 && (
                <span className="min-w-4 rounded-full bg-danger px-1 text-center text-[10px] leading-4 text-danger-ink">
                  {badgeText(unread)}
                </span>
              )}
            </button>
          ))}
        </div>
        <div className="mb-4 flex flex-wrap items-center gap-2">
          {tab === 'all' && !login && (
            <>
              <label className="flex h-9 items-center gap-2 text-sm text-muted">
                <Switch on={officialOnly} onChange={setOfficialOnly} label="只看官方" />
                只看官方
              </label>
              <SortAndDifficultyMenu
                sort={sort}
                difficulties={difficulties.all}
                onSort={setSort}
                onDifficulties={setTabDifficulties('all')}
              />
            </>
          )}
          {tab === 'favorites' && !login && (
            <DifficultyMenu difficulties={difficulties.favorites} onDifficulties={setTabDifficulties('favorites')} />
          )}
          {tab === 'local' && (
            <Segmented
              label="曲谱来源"
              value={localView}
              options={[
                { value: 'local', label: '本地曲谱' },
                { value: 'online', label: '线上曲谱' },
              ]}
              onChange={setLocalView}
            />
          )}
          <SearchBox
            placeholder={tab === 'wishes' ? '搜索曲名、作者、备注' : '搜索曲名、作者、标签'}
            onApply={setQuery}
            hidden={login !== null}
          />
          {showsLocal && <AddLocalScoreButton authorName={signedIn ? nickname : null} onAdded={local.reload} />}
        </div>
        {listBody()}
        <div ref={sentinel} aria-hidden className="h-px" />
      </div>
      {panelSong && <Panel song={panelSong} onClose={() => setSelection(null)} onUseCount={onUseCount} />}
      {commentsFor && (
        <CommentsDialog
          song={commentsFor}
          onClose={() => setCommentsFor(null)}
          onCommentCount={(delta) =>
            patch(commentsFor.songId, (song) => ({ commentCount: Math.max(0, song.commentCount + delta) }))
          }
        />
      )}
    </div>
  );
}
