// Reading songs from the site and the rules for what a row shows.
import type { Difficulty, ReviewStatus, Song, SongStatus } from './song';

export const DIFFICULTIES: ReadonlyArray<{ value: Difficulty; label: string }> = [
  { value: 'easy', label: '简单' },
  { value: 'normal', label: '普通' },
  { value: 'hard', label: '困难' },
  { value: 'expert', label: '专家' },
];

export type SortOrder = 'hot' | 'plays' | 'time';

export const SORT_ORDERS: ReadonlyArray<{ value: SortOrder; label: string }> = [
  { value: 'hot', label: '按热度' },
  { value: 'plays', label: '按播放次数' },
  { value: 'time', label: '按时间' },
];

const REVIEW_LABELS: Record<ReviewStatus, string> = {
  pending: '待审核',
  reviewing: '审核中',
  approved: '已通过',
  rejected: '未通过',
  manual_pending: '待人工审核',
  ai_retry: '审核重试',
};
const SONG_STATUSES: readonly SongStatus[] = ['published', 'revoked', 'admin_revoked'];

export function difficultyLabel(difficulty: Difficulty | undefined): string | undefined {
  return DIFFICULTIES.find((entry) => entry.value === difficulty)?.label;
}

const isRevoked = (song: Song) => song.songStatus === 'revoked' || song.songStatus === 'admin_revoked';

/** A song can be viewed and gets the social bar: reviewed (or never reviewed) and not taken down. */
export function isVisible(song: Song): boolean {
  return (
    song.songId !== '' && (song.reviewStatus === undefined || song.reviewStatus === 'approved') && !isRevoked(song)
  );
}

export interface StatusLabel {
  text: string;
  warning: boolean;
}

export function statusLabel(song: Song): StatusLabel | null {
  if (song.reviewStatus !== undefined && song.reviewStatus !== 'approved') {
    return { text: REVIEW_LABELS[song.reviewStatus], warning: song.reviewStatus === 'rejected' };
  }
  if (isRevoked(song)) return { text: '已下架', warning: true };
  return null;
}

const text = (value: unknown) => (typeof value === 'string' ? value : undefined);
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const oneOf = <T extends string>(value: unknown, allowed: readonly T[]) =>
  allowed.includes(value as T) ? (value as T) : undefined;

/**
 * A song of a site answer in the shape the page relies on: no id → null, an empty title
 * becomes "未命名曲谱", missing counters 0, missing flags false, unknown statuses absent.
 */
export function readSong(raw: unknown, fallbackAuthor = ''): Song | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const item = raw as Record<string, unknown>;
  const songId = (text(item.songId) ?? (typeof item.songId === 'number' ? String(item.songId) : '')).trim();
  if (!songId) return null;
  const tags = Array.isArray(item.tags) ? item.tags.filter((tag): tag is string => typeof tag === 'string') : undefined;
  return {
    songId,
    title: text(item.title)?.trim() || '未命名曲谱',
    description: text(item.description),
    tags,
    version: typeof item.version === 'number' ? item.version : text(item.version),
    durationMs: count(item.durationMs),
    difficulty: oneOf(
      item.difficulty,
      DIFFICULTIES.map((entry) => entry.value),
    ),
    bpm: typeof item.bpm === 'number' ? item.bpm : undefined,
    createdAt: text(item.createdAt) ?? '',
    publishedAt: text(item.publishedAt),
    authorName: text(item.authorName) || fallbackAuthor,
    authorAvatar: text(item.authorAvatar),
    coverUrl: text(item.coverUrl),
    categoryCodes: item.categoryCodes,
    likeCount: count(item.likeCount),
    favoriteCount: count(item.favoriteCount),
    commentCount: count(item.commentCount),
    useCount: count(item.useCount),
    liked: item.liked === true,
    favorited: item.favorited === true,
    reviewStatus: oneOf(item.reviewStatus, Object.keys(REVIEW_LABELS) as ReviewStatus[]),
    songStatus: oneOf(item.songStatus, SONG_STATUSES),
  };
}
