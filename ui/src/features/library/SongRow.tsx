import { Clock } from 'lucide-react';
import type { ReactNode } from 'react';

import { Initial } from './AuthorBadge';
import { Cover } from './Cover';
import { formatLength } from '../../lib/duration';
import type { Song } from '../../core/song';
import { difficultyLabel, statusLabel } from '../../core/songRules';

export interface SongRowProps {
  song: Song;
  rowNumber: number;
  selected: boolean;
  /** The social bar of a visible online song. */
  social?: ReactNode;
  /** The row's buttons ("查看", "删除", …). */
  actions: ReactNode;
}

export function SongRow({ song, rowNumber, selected, social, actions }: SongRowProps) {
  const status = statusLabel(song);
  const difficulty = difficultyLabel(song.difficulty);
  return (
    <li
      data-song-id={song.songId}
      className={`flex items-center gap-3 rounded-2xl border bg-raised p-3 transition-colors [content-visibility:auto] ${selected ? 'border-accent' : 'border-line'}`}
    >
      <Cover songId={song.songId} coverUrl={song.coverUrl} rowNumber={rowNumber} />
      <div className="min-w-[7rem] flex-1">
        <div className="flex min-w-0 items-center gap-1.5">
          <span data-song-title className="truncate text-sm font-semibold text-ink" title={song.title}>
            {song.title}
          </span>
          {status && (
            <span
              className={`shrink-0 rounded px-1.5 py-0.5 text-[11px] ${status.warning ? 'bg-danger/12 text-danger' : 'bg-sunken text-muted'}`}
            >
              {status.text}
            </span>
          )}
          {difficulty && (
            <span className="shrink-0 rounded bg-accent-soft px-1.5 py-0.5 text-[11px] text-accent">{difficulty}</span>
          )}
        </div>
        <div className="mt-1 flex min-w-0 items-center gap-3 text-xs text-muted">
          <span className="flex min-w-[2.5rem] items-center gap-1.5">
            <Initial name={song.authorName} avatar={song.authorAvatar} size={18} />
            <span className="truncate">{song.authorName}</span>
          </span>
          <span className="flex shrink-0 items-center gap-1">
            <Clock size={12} aria-hidden />
            {formatLength(song.durationMs)}
          </span>
        </div>
        {social && <div className="mt-1 -ml-2">{social}</div>}
      </div>
      <div className="flex shrink-0 items-center gap-1">{actions}</div>
    </li>
  );
}
