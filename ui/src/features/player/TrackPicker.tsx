// The song's tracks, each played or muted by a click; a click with Ctrl (or Alt, or ⌘) plays
// that track alone, and again on the track playing alone brings back the default choice.
import { Volume2, VolumeX } from 'lucide-react';
import type { ScoreTrack } from '../../bridge';
import { noteName } from '../../core/noteNames';
import type { Answer } from './scoreAnswers';
import { playingTracks, soloTrack, toggleTrack } from './trackChoice';

const FAMILIES = [
  '钢琴',
  '半音打击乐',
  '风琴',
  '吉他',
  '贝斯',
  '弦乐',
  '合奏',
  '铜管',
  '簧管',
  '笛',
  '合成主音',
  '合成铺底',
  '合成效果',
  '民族乐器',
  '打击乐',
  '音效',
];

function instrumentOf(track: ScoreTrack): string {
  if (track.percussion) return '鼓';
  return track.program === null ? '未设乐器' : (FAMILIES[Math.floor(track.program / 8)] ?? '未设乐器');
}

function trackDetail(track: ScoreTrack): string {
  const range = track.notes > 0 ? ` · ${noteName(track.low, 'sharp')}–${noteName(track.high, 'sharp')}` : '';
  return `${instrumentOf(track)} · 通道 ${track.channel} · ${track.notes} 个音${range}`;
}

export function TrackPicker({
  answer,
  choice,
  onChoose,
}: {
  answer: Answer<ScoreTrack[]>;
  choice: number[] | null;
  onChoose: (choice: number[] | null) => void;
}) {
  if (answer.status === 'loading') return null;
  if (answer.status === 'failed') return <p className="text-sm text-danger">{answer.text}</p>;
  const tracks = answer.value;
  if (tracks.length < 2) return null;
  const playing = playingTracks(tracks, choice);
  return (
    <section aria-label="音轨" className="flex flex-col gap-1.5">
      <div className="flex items-baseline justify-between">
        <h3 className="text-sm font-medium">音轨</h3>
        <span className="text-xs text-faint">点击静音 · Ctrl+点击独奏</span>
      </div>
      <ul className="flex flex-col gap-1">
        {tracks.map((track) => {
          const on = playing.has(track.index);
          const name = track.name || `音轨 ${track.track + 1}`;
          return (
            <li key={track.index}>
              <button
                type="button"
                data-track={track.index}
                aria-pressed={on}
                title={on ? '点击静音，Ctrl+点击只听这一轨' : '点击播放，Ctrl+点击只听这一轨'}
                className={`flex w-full items-center gap-2 rounded-lg border px-2.5 py-1.5 text-left transition-colors ${
                  on
                    ? 'border-accent/40 bg-accent-soft text-ink'
                    : 'border-line bg-transparent text-faint hover:bg-sunken'
                }`}
                onClick={(event) => {
                  const solo = event.ctrlKey || event.altKey || event.metaKey;
                  onChoose(solo ? soloTrack(tracks, choice, track.index) : toggleTrack(tracks, choice, track.index));
                }}
              >
                {on ? (
                  <Volume2 size={15} className="shrink-0 text-accent" aria-hidden />
                ) : (
                  <VolumeX size={15} className="shrink-0" aria-hidden />
                )}
                <span className="min-w-0 flex-1">
                  <span className={`block truncate text-sm ${on ? '' : 'line-through'}`}>{name}</span>
                  <span className="block truncate text-xs text-muted">{trackDetail(track)}</span>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
