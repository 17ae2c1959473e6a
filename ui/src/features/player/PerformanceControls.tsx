// Speed and transposition, the advanced switches and the start button of the shown song.
import { ChevronDown, Info, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { Switch } from '../../components/Switch';
import { useStore } from '../../lib/store';
import type { Song } from '../../core/song';
import { notify } from '../../lib/notices';
import { BassSpin } from './performance/BassSpin';
import { performanceStore, togglePerformance, type PerformanceUi } from './performance/performance';
import { PointerSlider } from './performance/PointerSlider';
import type { Arrangement, PerformancePrediction } from '../../bridge';
import {
  effectiveSpeed,
  scoreChoice,
  SPEED_MIN,
  SPEED_STEP,
  speedCeiling,
  TRANSPOSE_LIMIT,
  type SongPrefs,
} from '../../lib/songPrefs';
import { isPlayable } from '../../core/pitch';
import { scoreNotes } from '../../lib/notesCache';
import { stopPreview } from './previewController';
import { ArrangementSuggestions } from './ArrangementSuggestions';
import { frameWords, lossForecast } from './arrangementWords';
import { askConfirm, askNotice } from './asks';
import { changeSetting } from './changeSetting';
import type { Answer } from './scoreAnswers';

export function performanceUi(onUseCount: (songId: string, useCount: number) => void): PerformanceUi {
  return {
    toast: (text) => notify('error', text),
    confirm: askConfirm,
    acceptNotice: askNotice,
    stopPreview,
    useCount: onUseCount,
  };
}

function SwitchRow({
  label,
  tip,
  on,
  disabled,
  onChange,
}: {
  label: string;
  tip: string;
  on: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <div className={`flex items-center justify-between gap-3 ${disabled ? 'opacity-50' : ''}`}>
      <span className="flex items-center gap-1 text-sm">
        {label}
        <span title={tip} aria-label={tip} className="text-faint">
          <Info size={13} />
        </span>
      </span>
      <Switch label={label} on={on} disabled={disabled} onChange={onChange} />
    </div>
  );
}

/** Before a start: how many notes the game is expected to miss at the chosen speed, and why. */
function LossForecast({ answer }: { answer: Answer<PerformancePrediction> }) {
  if (answer.status === 'loading') return <p className="min-h-5 text-xs text-muted">正在估算丢音…</p>;
  if (answer.status === 'failed') return <p className="min-h-5 text-xs text-danger">{answer.text}</p>;
  const { headline, reasons } = lossForecast(answer.value);
  return (
    <div data-testid="loss-forecast" className="text-xs" title={frameWords(answer.value)}>
      <p className={reasons.length > 0 ? 'font-medium text-warn' : 'text-ok'}>{headline}</p>
      {reasons.length > 0 && <p className="text-muted">{reasons.join('，')}</p>}
    </div>
  );
}

export function PerformanceControls({
  song,
  prefs,
  suggestions,
  prediction,
  onPickBass,
  onUseCount,
}: {
  song: Song;
  prefs: SongPrefs;
  suggestions: Answer<Arrangement[]>;
  prediction: Answer<PerformancePrediction>;
  onPickBass: () => void;
  onUseCount: (songId: string, useCount: number) => void;
}) {
  const performance = useStore(performanceStore);
  const [advanced, setAdvanced] = useState(false);
  const [foldCheck, setFoldCheck] = useState<{ count: number } | null>(null);
  const [checkingFold, setCheckingFold] = useState(false);
  const ceiling = speedCeiling(song.bpm);
  const speed = effectiveSpeed(prefs, song.bpm);
  const mine = performance.performing === song.songId;
  const starting = performance.starting === song.songId;

  async function switchFold(on: boolean) {
    if (on) return changeSetting(song, { octaveFold: true });
    if (checkingFold) return;
    setCheckingFold(true);
    try {
      const notes = await scoreNotes({ songId: song.songId, ...scoreChoice(prefs) });
      const count = notes.filter((note) => !isPlayable(Math.round(note.pitch + prefs.transpose))).length;
      if (count === 0) changeSetting(song, { octaveFold: false });
      else setFoldCheck({ count });
    } catch {
      notify('error', '谱面加载失败');
    } finally {
      setCheckingFold(false);
    }
  }

  return (
    <div className="flex flex-col gap-3">
      <PointerSlider
        label="播放速度"
        min={SPEED_MIN}
        max={Math.max(SPEED_MIN, ceiling)}
        step={SPEED_STEP}
        value={speed}
        shown={`${speed.toFixed(2)}×`}
        onChange={(value) => changeSetting(song, { speed: value })}
      />
      <PointerSlider
        label="半音"
        min={-TRANSPOSE_LIMIT}
        max={TRANSPOSE_LIMIT}
        step={1}
        value={prefs.transpose}
        shown={prefs.transpose > 0 ? `+${prefs.transpose}` : String(prefs.transpose)}
        onChange={(value) => changeSetting(song, { transpose: value })}
      />
      <ArrangementSuggestions
        answer={suggestions}
        transpose={prefs.transpose}
        octaveFold={prefs.octaveFold}
        onApply={(arrangement) =>
          changeSetting(song, { transpose: arrangement.transpose, octaveFold: arrangement.octaveFold })
        }
      />
      <button
        type="button"
        className="flex items-center gap-1 self-start text-sm text-muted hover:text-ink"
        aria-expanded={advanced}
        onClick={() => setAdvanced(!advanced)}
      >
        高级功能
        <ChevronDown size={14} className={advanced ? 'rotate-180' : ''} />
      </button>
      {advanced && (
        <div className="flex flex-col gap-3 rounded-xl bg-sunken p-3">
          <SwitchRow
            label="等价八度"
            tip="超音域时改用同名可吹八度"
            on={prefs.octaveFold}
            onChange={(on) => void switchFold(on)}
          />
          <SwitchRow
            label="旋律抽取"
            tip="抽取主旋律音符，可能不适配所有曲谱"
            on={prefs.melodyExtract}
            onChange={(on) => changeSetting(song, { melodyExtract: on })}
          />
          <div className={prefs.melodyExtract ? '' : 'opacity-50'}>
            <SwitchRow
              label="低音过滤"
              tip="需先开旋律抽取。按谱面原音去掉该音及更低的音，再抽取。半音只改变对照。关掉开关会保留门槛。选轨点当前听到的音名。上传按原音，不带半音。"
              on={prefs.bassFilterEnabled}
              disabled={!prefs.melodyExtract}
              onChange={(on) =>
                changeSetting(
                  song,
                  on && prefs.bassFilterBelow <= 0
                    ? { bassFilterEnabled: true, bassFilterBelow: 60 }
                    : { bassFilterEnabled: on },
                )
              }
            />
            <div className="mt-2 flex items-center gap-2 text-sm">
              <span className="text-muted">过滤</span>
              <BassSpin
                stored={prefs.bassFilterBelow}
                transpose={prefs.transpose}
                disabled={!prefs.melodyExtract}
                onStore={(stored) =>
                  changeSetting(
                    song,
                    stored <= 0 ? { bassFilterBelow: 0, bassFilterEnabled: false } : { bassFilterBelow: stored },
                  )
                }
              />
              <span className="text-muted">以下的音</span>
              <Button
                tone="plain"
                className="h-7 px-2"
                aria-label="在卷帘上选择低音过滤音高"
                disabled={!prefs.melodyExtract}
                onClick={onPickBass}
              >
                选轨
              </Button>
            </div>
          </div>
        </div>
      )}
      {/* The start button stays in view at the panel's foot while the rest of the panel scrolls. */}
      <div className="sticky -bottom-4 -mx-4 -mb-4 flex flex-col gap-2 bg-raised px-4 pt-1 pb-4">
        {!mine && <LossForecast answer={prediction} />}
        <Button
          tone="primary"
          className="h-10"
          disabled={performance.starting !== null || (performance.performing !== null && !mine)}
          onClick={() => void togglePerformance(song, performanceUi(onUseCount))}
        >
          {starting ? (
            <Loader2 size={16} className="animate-spin" aria-label="正在启动" />
          ) : mine ? (
            '停止演奏'
          ) : (
            '开始演奏'
          )}
        </Button>
      </div>
      <Modal open={foldCheck !== null} title="关闭等价八度？" onClose={() => setFoldCheck(null)}>
        <p className="mt-3 text-sm">
          关闭等价八度映射后，这首曲子有 {foldCheck?.count} 个音对应不上游戏内的口琴。试听和演奏时这些音会被跳过。
        </p>
        <div className="mt-5 flex justify-end gap-2">
          <Button onClick={() => setFoldCheck(null)}>取消</Button>
          <Button
            tone="primary"
            onClick={() => {
              setFoldCheck(null);
              changeSetting(song, { octaveFold: false });
            }}
          >
            仍然关闭
          </Button>
        </div>
      </Modal>
    </div>
  );
}
