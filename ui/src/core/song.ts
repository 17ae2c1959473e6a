// A score as the lists show it: an online song of the site, or a local score under "local:<localId>".

export type ReviewStatus = 'pending' | 'reviewing' | 'approved' | 'rejected' | 'manual_pending' | 'ai_retry';
export type SongStatus = 'published' | 'revoked' | 'admin_revoked';
export type Difficulty = 'easy' | 'normal' | 'hard' | 'expert';

export interface Song {
  songId: string;
  title: string;
  description?: string;
  tags?: string[];
  version?: string | number;
  durationMs: number;
  difficulty?: Difficulty;
  bpm?: number;
  createdAt: string;
  publishedAt?: string;
  authorName: string;
  authorAvatar?: string;
  coverUrl?: string;
  categoryCodes?: unknown;
  likeCount: number;
  favoriteCount: number;
  commentCount: number;
  useCount: number;
  liked: boolean;
  favorited: boolean;
  reviewStatus?: ReviewStatus;
  songStatus?: SongStatus;
}

export const LOCAL_SONG_PREFIX = 'local:';

export function isLocalSongId(songId: string): boolean {
  return songId.startsWith(LOCAL_SONG_PREFIX);
}

/** The local id inside a local score's song id. */
export function localIdOf(songId: string): string {
  const localId = songId.slice(LOCAL_SONG_PREFIX.length);
  if (!localId) throw new Error('本地曲谱 ID 无效');
  return localId;
}
