import { Maximize2, Minus, Pin, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import './style.css';
import { emit, listen, windowOp } from './bridge';
import { enableDragRegions } from './drag-region';
import { ThemeProvider } from './features/theme/ThemeContext';
import { installLogCapture } from './logs/clientLogs';

installLogCapture();
enableDragRegions();

const barButton = 'grid h-8 w-9 place-items-center rounded-md text-muted transition-colors hover:bg-sunken hover:text-ink';

function EditorPage() {
  const [pinned, setPinned] = useState(false);
  const localId = new URLSearchParams(location.search).get('localId');

  // Another local score is to be edited: give way and tell the main window.
  useEffect(
    () =>
      listen<string>('score-editor-request-close', ({ payload }) => {
        emit('score-editor-replace-confirmed', payload)
          .then(() => windowOp('destroy'))
          .catch(() => undefined);
      }),
    [],
  );

  const pin = () => {
    windowOp('set_always_on_top', { value: !pinned })
      .then(() => setPinned(!pinned))
      .catch(() => undefined);
  };

  return (
    <div className="flex h-full flex-col bg-canvas text-ink">
      <header data-drag-region className="flex h-11 shrink-0 items-center justify-between border-b border-line bg-surface pr-2 pl-4">
        <span className="text-[13px] font-semibold">制作曲谱</span>
        <span className="flex gap-0.5">
          <button type="button" id="pin" title="置顶" aria-pressed={pinned} className={`${barButton} ${pinned ? 'text-accent' : ''}`} onClick={pin}>
            <Pin size={15} />
          </button>
          <button type="button" title="最小化" className={barButton} onClick={() => void windowOp('minimize').catch(() => undefined)}>
            <Minus size={16} />
          </button>
          <button type="button" title="最大化" className={barButton} onClick={() => void windowOp('toggle_maximize').catch(() => undefined)}>
            <Maximize2 size={14} />
          </button>
          <button type="button" title="关闭" className={`${barButton} hover:bg-danger hover:text-white`} onClick={() => void windowOp('close').catch(() => undefined)}>
            <X size={16} />
          </button>
        </span>
      </header>
      <main className="p-6 text-sm text-muted">{localId ? `本地曲谱 ${localId}` : '新曲谱'}</main>
    </div>
  );
}

createRoot(document.getElementById('app')!).render(
  <ThemeProvider>
    <EditorPage />
  </ThemeProvider>,
);
