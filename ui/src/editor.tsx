import { Maximize2, Minus, Pin, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import './style.css';
import { unlockAudioOnGesture } from './audio/pageAudio';
import { listen, windowOp } from './bridge';
import { enableDragRegions } from './drag-region';
import { lockEditorWebview } from './lock-webview';
import { footerText } from './core/footer';
import { arrowStep, deleteNotes, glueSelection } from './core/noteOps';
import { withSelection } from './core/score';
import { gridBeats } from './core/snap';
import { EditorDialogs } from './features/editor/EditorDialogs';
import { openLocal, openSaveDialog, reportChanges, requestClose } from './features/editor/editorFiles';
import {
  applyEdit,
  editorStore,
  isScoreChanged,
  patch,
  redoStep,
  setPrefs,
  undoStep,
} from './features/editor/editorState';
import { loadSamples, sound, togglePlay } from './features/editor/playback';
import { keyAction } from './features/editor/pressAction';
import { Roll } from './features/editor/Roll';
import { Toolbar } from './features/editor/Toolbar';
import { Notices } from './components/Notices';
import { ThemeProvider } from './features/theme/ThemeContext';
import { useStore } from './lib/store';
import { installLogCapture } from './logs/clientLogs';

installLogCapture();
lockEditorWebview();
enableDragRegions();

declare global {
  interface Window {
    /** The score's notes as plain values, for the end-to-end test. */
    __korrinEditorNotes?: () => { t: number; dur: number; pitch: number; velocity: number }[];
  }
}
window.__korrinEditorNotes = () =>
  editorStore.get().score.notes.map(({ t, dur, pitch, velocity }) => ({ t, dur, pitch, velocity }));

const barButton =
  'grid h-8 w-9 place-items-center rounded-md text-muted transition-colors hover:bg-sunken hover:text-ink';
const localId = new URLSearchParams(location.search).get('localId');

function isField(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement
  );
}

function onKey(event: KeyboardEvent): void {
  const state = editorStore.get();
  const action = keyAction({
    key: event.key,
    isShift: event.shiftKey,
    isCtrl: event.ctrlKey || event.metaKey,
    isAlt: event.altKey,
    isRepeat: event.repeat,
    inField: isField(event.target),
    isDialogOpen: state.dialog !== null,
  });
  if (action.kind === 'none') return;
  event.preventDefault();
  const score = state.score;
  // History-changing keys wait while a pointer gesture holds the score.
  const isBlocked =
    state.isGestureRunning && action.kind !== 'play' && action.kind !== 'save' && action.kind !== 'tool';
  if (isBlocked) return;
  switch (action.kind) {
    case 'play':
      return togglePlay();
    case 'save':
      return openSaveDialog();
    case 'undo':
      return undoStep();
    case 'redo':
      return redoStep();
    case 'selectAll':
      return applyEdit(
        withSelection(
          score,
          score.notes.map((n) => n.id),
        ),
      );
    case 'delete':
      return applyEdit(deleteNotes(score, score.selection));
    case 'glue':
      return applyEdit(glueSelection(score));
    case 'tool':
      return setPrefs({ tool: action.tool });
    case 'arrow':
      return applyEdit(arrowStep(score, action.key, action.isShift, gridBeats(state.grid), state.prefs.snap));
  }
}

/** A focused button would click on the Space that already played or stopped: once is enough. */
function onKeyUp(event: KeyboardEvent): void {
  if (event.key === ' ' && event.target instanceof HTMLButtonElement && editorStore.get().dialog === null)
    event.preventDefault();
}

function Footer() {
  const state = useStore(editorStore);
  const text = footerText(
    {
      noteCount: state.score.notes.length,
      selectedCount: state.score.selection.size,
      title: state.score.title,
      isSaving: state.isSaving,
      isChanged: isScoreChanged(state),
      isStored: state.save.isStored,
      savedAtMs: state.save.savedAtMs,
    },
    Date.now(),
  );
  return (
    <footer className="flex h-8 shrink-0 items-center justify-between border-t border-line bg-surface px-3 text-xs text-muted">
      <span id="footer">{text}</span>
      <button
        type="button"
        className="rounded px-2 py-0.5 hover:bg-sunken hover:text-ink"
        onClick={() => patch({ dialog: 'help' })}
      >
        操作说明
      </button>
    </footer>
  );
}

function EditorPage() {
  const [pinned, setPinned] = useState(false);

  useEffect(() => {
    const stopUnlocking = unlockAudioOnGesture();
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKeyUp);
    const unlisten = listen<string>('score-editor-request-close', ({ payload }) => {
      const id = typeof payload === 'string' ? payload.trim() : '';
      if (id) requestClose(id);
    });
    // The window manager's close or the main window's: asked only while there are changes.
    const unlistenClose = listen('score-editor-close-requested', () => requestClose());
    const stopReporting = reportChanges();
    const stopSound = () => sound.close();
    window.addEventListener('pagehide', stopSound);
    void loadSamples();
    if (localId) void openLocal(localId);
    return () => {
      stopUnlocking();
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('pagehide', stopSound);
      unlisten();
      unlistenClose();
      stopReporting();
    };
  }, []);

  const pin = () => {
    windowOp('set_always_on_top', { value: !pinned })
      .then(() => setPinned(!pinned))
      .catch(() => undefined);
  };

  return (
    <div className="flex h-full flex-col bg-canvas text-ink">
      <header
        data-drag-region
        className="flex h-11 shrink-0 items-center justify-between border-b border-line bg-surface pr-2 pl-4"
      >
        <span className="text-[13px] font-semibold">制作曲谱</span>
        <span className="flex gap-0.5">
          <button
            type="button"
            id="pin"
            title="置顶"
            aria-pressed={pinned}
            className={`${barButton} ${pinned ? 'text-accent' : ''}`}
            onClick={pin}
          >
            <Pin size={15} />
          </button>
          <button
            type="button"
            title="最小化"
            className={barButton}
            onClick={() => void windowOp('minimize').catch(() => undefined)}
          >
            <Minus size={16} />
          </button>
          <button
            type="button"
            title="最大化"
            className={barButton}
            onClick={() => void windowOp('toggle_maximize').catch(() => undefined)}
          >
            <Maximize2 size={14} />
          </button>
          <button
            type="button"
            id="close"
            title="关闭"
            className={`${barButton} hover:bg-danger hover:text-danger-ink`}
            onClick={() => requestClose()}
          >
            <X size={16} />
          </button>
        </span>
      </header>
      <Toolbar />
      <main className="min-h-0 flex-1">
        <Roll />
      </main>
      <Footer />
      <EditorDialogs />
      <Notices />
    </div>
  );
}

createRoot(document.getElementById('app')!).render(
  <ThemeProvider>
    <EditorPage />
  </ThemeProvider>,
);
