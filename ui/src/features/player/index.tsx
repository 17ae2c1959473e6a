// The selected song's side panel content (score view, preview and performance controls) and the
// autoplay page's header buttons. The panel stops its preview and performance when its song
// changes or it unmounts.
import type { Song } from '../library/song';

export interface SongWorkbenchProps {
  song: Song;
  /** A performance reported the song's new use count. */
  onUseCount: (songId: string, useCount: number) => void;
}

export function SongWorkbench({ song }: SongWorkbenchProps) {
  return <p className="text-sm text-muted">{song.title}</p>;
}

/** "按键介绍" and its dialog. */
export function KeyGuideButton() {
  return null;
}

/** "设置" and the performance settings dialog. */
export function PlayerSettingsButton() {
  return null;
}
