// The editor's header controls, left to right as a player reads them.
import { Pause, Play, Redo2, Undo2 } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';

import { centredCharIndexAt, digitUnitAt, parseBpmEntry, wheelBpm, wheelPixels } from '../../core/bpmField';
import type { EditorTool } from '../../core/chromePrefs';
import { glueSelection, quantizeNotes } from '../../core/noteOps';
import { withBpm } from '../../core/score';
import { GRID_DIVISIONS, type GridDivision, gridBeats } from '../../core/snap';
import { saveButtonText } from '../../core/footer';
import { useStore } from '../../lib/store';
import { chooseImport, openSaveDialog } from './editorFiles';
import { applyEdit, editorStore, isScoreChanged, patch, redoStep, setPrefs, undoStep } from './editorState';
import { togglePlay } from './playback';

const control =
  'inline-flex h-8 items-center gap-1.5 rounded-md px-2.5 text-[13px] transition-colors disabled:opacity-45';
const plain = `${control} text-ink hover:bg-sunken`;
const pressed = `${control} bg-accent text-accent-ink`;

const TOOLS: { tool: EditorTool; label: string; key: string }[] = [
  { tool: 'draw', label: '铅笔', key: 'B' },
  { tool: 'select', label: '选择', key: 'V' },
  { tool: 'slice', label: '切片', key: 'C' },
];

const LEAD_HELP =
  '开启后，同一时间只播放最高的音。被盖住的那一段显示为半透明，还会响的部分保持原样。关闭后，叠在一起的音会同时播放。';

function Group({ children }: { children: ReactNode }) {
  return <div className="flex items-center gap-0.5 border-r border-line pr-2 last:border-r-0">{children}</div>;
}

let measure: CanvasRenderingContext2D | null = null;

/** How wide a text is drawn in a field's font. */
function textWidth(field: HTMLElement, text: string): number {
  measure ??= document.createElement('canvas').getContext('2d');
  if (!measure) return 0;
  measure.font = getComputedStyle(field).font;
  return measure.measureText(text).width;
}

function BpmField() {
  const bpm = useStore(editorStore, (s) => s.score.bpm);
  const [text, setText] = useState<string | null>(null);
  const rest = useRef(0);
  const setBpm = (value: number) => applyEdit(withBpm(editorStore.get().score, value));
  const accept = () => {
    if (text === null) return;
    const value = parseBpmEntry(text);
    if (value !== null && value !== bpm) setBpm(value);
    setText(null);
  };
  return (
    <label className="flex items-center gap-1.5 text-[13px] text-muted">
      BPM
      <input
        aria-label="BPM"
        inputMode="numeric"
        value={text ?? String(Math.round(bpm))}
        onChange={(event) => setText(event.target.value)}
        onBlur={accept}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
        }}
        onWheel={(event) => {
          const input = event.currentTarget;
          const shown = String(Math.round(bpm));
          const pointerPx = event.clientX - input.getBoundingClientRect().left - input.clientLeft;
          const index = centredCharIndexAt(pointerPx, input.clientWidth, textWidth(input, shown), shown.length);
          rest.current += wheelPixels(event.deltaY, event.deltaMode);
          const next = wheelBpm(bpm, digitUnitAt(shown, index), rest.current);
          rest.current = next.restPx;
          if (next.bpm === Math.round(bpm)) return;
          setText(null);
          setBpm(next.bpm);
        }}
        className="h-8 w-14 rounded-md border border-line bg-raised px-1.5 text-center text-ink tabular-nums outline-none focus:border-accent"
      />
    </label>
  );
}

export function Toolbar() {
  const state = useStore(editorStore);
  const fileRef = useRef<HTMLInputElement>(null);
  const { prefs } = state;
  const isChanged = isScoreChanged(state);
  const grid = gridBeats(state.grid);
  return (
    <div className="flex shrink-0 flex-wrap items-center gap-2 border-b border-line bg-surface px-3 py-1.5">
      <Group>
        <button type="button" id="play" className={state.transport.isPlaying ? pressed : plain} onClick={togglePlay}>
          {state.transport.isPlaying ? <Pause size={14} /> : <Play size={14} />}
          {state.transport.isPlaying ? '停止' : '播放'}
        </button>
        <button
          type="button"
          title="撤销"
          className={plain}
          disabled={state.history.undo.length === 0}
          onClick={undoStep}
        >
          <Undo2 size={14} />
          撤销
        </button>
        <button
          type="button"
          title="重做"
          className={plain}
          disabled={state.history.redo.length === 0}
          onClick={redoStep}
        >
          <Redo2 size={14} />
          重做
        </button>
      </Group>
      <Group>
        {TOOLS.map(({ tool, label, key }) => (
          <button
            key={tool}
            type="button"
            title={`${label}（${key}）`}
            aria-pressed={prefs.tool === tool}
            className={prefs.tool === tool ? pressed : plain}
            onClick={() => setPrefs({ tool })}
          >
            {label}
          </button>
        ))}
        <button
          type="button"
          title="把同音高、首尾相接的选中音粘成一个"
          className={plain}
          onClick={() => applyEdit(glueSelection(editorStore.get().score))}
        >
          粘合
        </button>
        <button type="button" className={plain} onClick={() => applyEdit(quantizeNotes(editorStore.get().score, grid))}>
          量化
        </button>
      </Group>
      <Group>
        <label className="flex items-center gap-1.5 text-[13px] text-muted">
          网格
          <select
            value={state.grid}
            onChange={(event) => patch({ grid: Number(event.target.value) as GridDivision })}
            className="h-8 rounded-md border border-line bg-raised px-1.5 text-ink outline-none"
          >
            {GRID_DIVISIONS.map((division) => (
              <option key={division} value={division}>
                1/{division}
              </option>
            ))}
          </select>
        </label>
        <label className="ml-2 flex items-center gap-1.5 text-[13px] text-ink">
          <input
            type="checkbox"
            checked={prefs.snap}
            onChange={(event) => setPrefs({ snap: event.target.checked })}
            className="accent-[var(--color-accent)]"
          />
          吸附
        </label>
        <button
          type="button"
          role="switch"
          aria-checked={prefs.lead}
          title={LEAD_HELP}
          className={prefs.lead ? pressed : plain}
          onClick={() => setPrefs({ lead: !prefs.lead })}
        >
          单音
        </button>
      </Group>
      <Group>
        <BpmField />
      </Group>
      <div className="ml-auto flex items-center gap-1">
        <button type="button" className={plain} onClick={() => patch({ dialog: 'settings' })}>
          设置
        </button>
        {new URLSearchParams(location.search).get('localId') === null && (
          <>
            <button type="button" className={plain} onClick={() => fileRef.current?.click()}>
              导入
            </button>
            <input
              ref={fileRef}
              type="file"
              accept=".mid,.midi,audio/midi"
              className="hidden"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = '';
                if (file) chooseImport(file);
              }}
            />
          </>
        )}
        <button
          type="button"
          id="save"
          className={`${control} bg-accent px-3.5 font-medium text-accent-ink hover:brightness-105`}
          disabled={state.isSaving}
          onClick={openSaveDialog}
        >
          {saveButtonText({ isSaving: state.isSaving, isChanged, isStored: state.save.isStored })}
        </button>
      </div>
    </div>
  );
}
