// The wish list tab of the autoplay page and its unread badge.
import type { Song } from '../library/song';

export interface WishTabProps {
  /** The applied search text (trimmed, at most 40 code points). */
  query: string;
  /** "查看" on a completed wish: the page opens the song in its side panel. */
  onOpenSong: (song: Song) => void;
}

/** The tab's own controls and list. */
export function WishTab(_props: WishTabProps) {
  return null;
}

/** Unread wish notices of the signed-in player, polled while signed in. */
export function useWishUnreadCount(): number {
  return 0;
}
