// Preview buttons and the in/out range of the shown song.
import { Pause, Play, Square } from 'lucide-react';
import { Button } from '../../components/Button';
import { useStore } from '../../lib/store';
import type { Song } from '../../core/song';
import { notify } from '../../lib/notices';
import { errorText } from '../../lib/errorText';
import { writePrefs, type SongPrefs } from '../../lib/songPrefs';
import { player, previewStore, seekPreview, togglePause, togglePreview } from './previewController';
import { computeRange, rangeError, rangeText, snapToBeat } from '../../core/range';

export function startPreviewOf(song: Song): void {
  togglePreview(song).catch((reason) => notify('error', errorText(reason, '试听失败')));
}

export function PreviewControls({ song, prefs }: { song: Song; prefs: SongPrefs }) {
  const preview = useStore(previewStore);
  const mine = preview.songId === song.songId;
  const range = computeRange(prefs.inPoint, prefs.outPoint, song.durationMs, song.bpm);

  function setPoint(which: 'inPoint' | 'outPoint') {
    const position = (mine ? player.position() : null) ?? 0;
    const point = snapToBeat(position, song.bpm);
    const error =
      which === 'inPoint'
        ? rangeError(point, prefs.outPoint, song.durationMs, song.bpm)
        : rangeError(prefs.inPoint, point, song.durationMs, song.bpm);
    if (error) return notify('error', error);
    writePrefs(song.songId, { [which]: point });
    if (mine) seekPreview(point);
  }

  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <Button
          tone="primary"
          aria-label={`${mine ? '停止试听' : '试听'} ${song.title}`}
          disabled={preview.loading}
          onClick={() => startPreviewOf(song)}
        >
          {mine ? <Square size={14} /> : <Play size={14} />}
          {mine ? '停止试听' : '试听'}
        </Button>
        {mine && (
          <Button
            title={preview.paused ? '继续试听' : '暂停试听'}
            aria-label={`${preview.paused ? '继续试听' : '暂停试听'} ${song.title}`}
            onClick={togglePause}
          >
            {preview.paused ? <Play size={14} /> : <Pause size={14} />}
            {preview.paused ? '继续试听' : '暂停试听'}
          </Button>
        )}
      </div>
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <Button onClick={() => setPoint('inPoint')}>设为起点</Button>
        <Button onClick={() => setPoint('outPoint')}>设为终点</Button>
        {(prefs.inPoint !== null || prefs.outPoint !== null) && (
          <Button tone="quiet" onClick={() => writePrefs(song.songId, { inPoint: null, outPoint: null })}>
            清除区间
          </Button>
        )}
        <span className="text-muted" data-testid="range-text">
          {rangeText(range)}
        </span>
      </div>
    </div>
  );
}
