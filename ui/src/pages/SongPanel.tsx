import { X } from 'lucide-react';

import { SongWorkbench } from '../features/player';
import { UploadLocalScoreButton } from '../features/upload';
import { isLocalSongId, type Song } from '../core/song';

/** The side panel of the selected song: its preview and performance controls, and for a local score the upload. */
export interface SongPanelProps {
  song: Song;
  onClose: () => void;
  onUseCount: (songId: string, useCount: number) => void;
}

export function SongPanel({ song, onClose, onUseCount }: SongPanelProps) {
  return (
    <aside
      aria-label={song.title}
      className="sticky top-0 flex max-h-[calc(100vh-10rem)] w-[24.5rem] shrink-0 flex-col gap-3 overflow-y-auto rounded-2xl border border-line bg-raised p-4"
    >
      <header className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-base font-semibold" title={song.title}>
            {song.title}
          </h2>
          {song.authorName && <p className="truncate text-xs text-muted">{song.authorName}</p>}
        </div>
        {isLocalSongId(song.songId) && <UploadLocalScoreButton song={song} />}
        <button
          type="button"
          title="关闭"
          onClick={onClose}
          className="grid size-8 shrink-0 place-items-center rounded-lg text-muted hover:bg-sunken hover:text-ink"
        >
          <X size={16} aria-hidden />
        </button>
      </header>
      <SongWorkbench song={song} onUseCount={onUseCount} />
    </aside>
  );
}
