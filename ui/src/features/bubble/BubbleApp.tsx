import { useEffect, useMemo, useState } from 'react';

import { invoke, listen, windowOp } from '../../bridge';
import { useStore } from '../../lib/store';
import { readKey } from '../../lib/storage';
import { askLastStatus, hearStatus } from '../../lib/performanceStatus';
import { isSkin, type Skin } from '../../lib/bubbleOps';
import { createStatusView, statusText } from './statusView';

const CROSS_FADE_MS = 300;

// The bubble's id and skin from "#id/skin", else from the query.
function bubbleAddress(location: Location): { id: string; urlSkin: string } {
  const [hashId = '', hashSkin = ''] = location.hash.replace(/^#/, '').split('/');
  const query = new URLSearchParams(location.search);
  return { id: hashId || query.get('id') || '', urlSkin: hashSkin || query.get('skin') || '' };
}

function useSkin(id: string, urlSkin: string): Skin {
  const key = `bubble:${id}:skin`;
  const [skin, setSkin] = useState<Skin>(() => {
    if (isSkin(urlSkin)) return urlSkin;
    const stored = readKey(key);
    return isSkin(stored) ? stored : 'default';
  });
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === key && isSkin(event.newValue)) setSkin(event.newValue);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [key]);
  return skin;
}

// Dragging moves the window natively; the page sees no mouse-up after a native drag, so a pointer
// move with no button down also ends it.
function useDrag(id: string): { dragging: boolean; start: (event: React.MouseEvent) => void } {
  const [dragging, setDragging] = useState(false);
  useEffect(() => {
    if (!dragging) return;
    const end = (event: MouseEvent) => {
      if (event.type === 'mousemove' && event.buttons !== 0) return;
      setDragging(false);
      if (readKey(`bubble:${id}:rememberPos`) !== '0')
        invoke('remember_bubble_position', { id }).catch(() => undefined);
    };
    window.addEventListener('mouseup', end);
    window.addEventListener('mousemove', end);
    return () => {
      window.removeEventListener('mouseup', end);
      window.removeEventListener('mousemove', end);
    };
  }, [dragging, id]);
  const start = (event: React.MouseEvent) => {
    if (event.button !== 0) return;
    setDragging(true);
    windowOp('start_dragging').catch(() => setDragging(false));
  };
  return { dragging, start };
}

function HarmonicaStatus() {
  const view = useMemo(
    () => createStatusView(() => void invoke('close_bubble_window', { id: 'harmonica' }).catch(() => undefined)),
    [],
  );
  useEffect(() => {
    const stops = [
      hearStatus(view.onStatus),
      listen<{ speed?: unknown } | null>('harmonica-speed', ({ payload }) => view.onSpeed(payload?.speed)),
      listen<unknown>('harmonica-shortcuts', ({ payload }) => view.onShortcuts(payload)),
    ];
    // Asked once the events are heard, so no status falls between the answer and the first event.
    askLastStatus().then(view.onAnswer, () => view.onAnswer(null));
    return () => {
      stops.forEach((stop) => stop());
      view.dispose();
    };
  }, [view]);
  const { status, labels, speed } = useStore(view.store);
  const text = statusText(status, labels.play);
  const fade = { transitionDuration: `${CROSS_FADE_MS}ms` };
  return (
    <div className="relative h-full w-full text-center">
      {/* Medium, not bold: the Chinese face carries no Latin digits, and a bolder weight drew the
          clock in a heavy fallback face unlike every other number of the program. */}
      <span
        data-status={status?.phase}
        style={{ ...fade, opacity: speed ? 0 : 1 }}
        className={`absolute inset-0 flex items-center justify-center px-3 font-medium tabular-nums transition-opacity ${status?.phase === 'error' ? 'text-xs leading-snug' : 'text-[15px]'}`}
      >
        {text}
      </span>
      <span
        style={{ ...fade, opacity: speed ? 1 : 0 }}
        className="absolute inset-0 flex items-center justify-center gap-2 px-3 text-sm transition-opacity"
        aria-hidden={!speed}
      >
        {speed && (
          <>
            <kbd className="rounded bg-black/15 px-1.5 text-[11px] dark:bg-white/15">{speed.slower}</kbd>
            <span className="text-base font-bold tabular-nums">{speed.speed}</span>
            <kbd className="rounded bg-black/15 px-1.5 text-[11px] dark:bg-white/15">{speed.faster}</kbd>
          </>
        )}
      </span>
    </div>
  );
}

const SKIN_STYLES: Record<Skin, string> = {
  default: 'bg-white/92 text-ink ring-1 ring-black/10 dark:bg-[#1b1e25]/92 dark:ring-white/10',
  rainbow: 'bg-[linear-gradient(125deg,#ff7a7a,#ffc86b_30%,#7ee0a1_55%,#6bbcff_78%,#b69cff)] text-[#1a1d24]',
};

export function BubbleApp() {
  const { id, urlSkin } = useMemo(() => bubbleAddress(window.location), []);
  const skin = useSkin(id, urlSkin);
  const { dragging, start } = useDrag(id);
  return (
    <div
      onMouseDown={start}
      style={{ opacity: dragging ? 0.8 : 1 }}
      className={`flex h-full w-full cursor-grab items-center justify-center overflow-hidden rounded-2xl shadow-lg ${SKIN_STYLES[skin]}`}
    >
      {id === 'harmonica' ? (
        <HarmonicaStatus />
      ) : (
        <span className="px-3 text-center text-[15px] font-semibold">
          {id === 'demo' ? '小气泡' : `未注册的悬浮窗：${id}`}
        </span>
      )}
    </div>
  );
}
