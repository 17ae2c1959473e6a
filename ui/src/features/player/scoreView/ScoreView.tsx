// The song panel's piano roll: the notes as the harmonica will play them, the range, the play
// position, and the bass pitch pick. Redraws are coalesced to one per animation frame and run
// every frame only while something plays.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { LostNote } from '../../../bridge';
import type { ScoreRange } from '../../../core/range';
import { beatSec } from '../../../core/range';
import { themeColours } from './colours';
import { bassLine, fillRows, markCounts, pitchSpan, showNotes, timeSpan, type ShownScore } from './displayNotes';
import { drawOverview, drawView, type Colours } from './draw';
import { areaAt, rollTopPx, rowAtY, timeAtX } from '../../../core/rollGeometry';
import {
  centredTopPitch,
  clampTopPitch,
  FOLLOW_SHARE,
  ROW_PX,
  rollView,
  rollWidth,
  SCORE_VIEW_LAYOUT as LAYOUT,
  type ViewState,
} from './layout';
import { useScoreNotes } from './useScoreNotes';
import { clampScroll, clampZoom, START_PX_PER_SEC, zoomAround } from './zoom';

export interface ScoreViewProps {
  songId: string;
  durationMs: number;
  bpm?: number;
  transpose: number;
  octaveFold: boolean;
  melodyExtract: boolean;
  /** The bass value the fetch sends (0 unless the filter is in use). */
  bass: number;
  /** The chosen tracks; null: the score's default. */
  tracks: number[] | null;
  /** Notes the game is expected to miss with the current choice. */
  lost: readonly LostNote[];
  range: ScoreRange;
  /** Changes when the notes must be fetched again (a local score was saved). */
  reloadKey: number;
  /** The play position in score seconds, or null. */
  position: () => number | null;
  /** Whether the position moves (a preview plays or a performance runs). */
  moving: boolean;
  onSeek: (seconds: number) => void;
  picking: boolean;
  /** The chosen source pitch, or null for a cancel. */
  onPick: (pitch: number | null) => void;
}

declare global {
  interface Window {
    /** Draw times in milliseconds, kept for the benchmark script. */
    __korrinDrawTimes?: number[];
  }
}

type Drag = 'overview' | 'ruler' | null;

export function ScoreView(props: ScoreViewProps) {
  const { songId, transpose, octaveFold, melodyExtract, bass, lost, picking } = props;
  const notes = useScoreNotes(songId, melodyExtract, bass, props.tracks, props.reloadKey);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const overviewRef = useRef<HTMLCanvasElement | null>(null);
  const coloursRef = useRef<Colours | null>(null);
  const frameRef = useRef<number | null>(null);
  const dragRef = useRef<Drag>(null);
  const hoverRef = useRef<number | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [themeTick, setThemeTick] = useState(0);

  const shown: ShownScore | null = useMemo(
    () =>
      notes.status === 'ready' ? showNotes(notes.notes, notes.unfiltered, { transpose, octaveFold, bass, lost }) : null,
    [notes, transpose, octaveFold, bass, lost],
  );
  const marked = useMemo(() => markCounts(shown), [shown]);
  const line = bassLine(bass, transpose);
  const spanSec = shown ? timeSpan(props.durationMs, shown.notes) : 0.001;
  const rows = Math.floor(Math.max(0, size.height - rollTopPx(LAYOUT)) / ROW_PX);
  const [lowPitch, highPitch] = shown
    ? fillRows(pitchSpan(shown, { reachDown: bass > 0 || (line !== null && line >= 60), picking }), rows)
    : [60, 97];

  const viewRef = useRef<ViewState>({
    widthPx: 0,
    heightPx: 0,
    pxPerSec: START_PX_PER_SEC,
    scrollSec: 0,
    topPitch: 97,
    lowPitch: 60,
    highPitch: 97,
    spanSec: 1,
  });
  const view = viewRef.current;
  // While the notes are fetched again there is no span to clamp against: the zoom and scroll the
  // player chose wait for the new notes.
  if (shown) {
    Object.assign(view, { widthPx: size.width, heightPx: size.height, lowPitch, highPitch, spanSec });
    view.pxPerSec = clampZoom(view.pxPerSec, rollWidth(view), spanSec);
    view.scrollSec = clampScroll(view.scrollSec, view.pxPerSec, rollWidth(view), spanSec);
    view.topPitch = clampTopPitch(view, view.topPitch);
  }

  function draw() {
    frameRef.current = null;
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx || !shown || view.widthPx <= 0 || view.heightPx <= 0) return;
    const current = propsRef.current;
    coloursRef.current ??= themeColours(canvas);
    const began = performance.now();
    const dpr = window.devicePixelRatio || 1;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    const position = current.position();
    if (current.moving && position !== null && dragRef.current === null) {
      const rollW = rollWidth(view);
      view.scrollSec = clampScroll(position - (rollW * FOLLOW_SHARE) / view.pxPerSec, view.pxPerSec, rollW, spanSec);
    }
    drawView(
      ctx,
      view,
      shown,
      overviewRef.current,
      beatSec(current.bpm),
      { range: current.range, bassLine: line, positionSec: position, hoverPitch: hoverRef.current },
      coloursRef.current,
    );
    const times = (window.__korrinDrawTimes ??= []);
    times.push(performance.now() - began);
    if (times.length > 2000) times.splice(0, 1000);
    if (current.moving) frameRef.current = requestAnimationFrame(draw);
  }
  const drawRef = useRef(draw);
  drawRef.current = draw;
  const redraw = () => {
    if (frameRef.current === null) frameRef.current = requestAnimationFrame(() => drawRef.current());
  };

  // Backing store sized by the device pixel ratio; a hidden (zero-size) canvas draws nothing.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const observer = new ResizeObserver(([entry]) => {
      const width = Math.floor(entry.contentRect.width);
      const height = Math.floor(entry.contentRect.height);
      const dpr = window.devicePixelRatio || 1;
      canvas.width = Math.max(0, Math.round(width * dpr));
      canvas.height = Math.max(0, Math.round(height * dpr));
      setSize({ width, height });
    });
    observer.observe(canvas);
    return () => observer.disconnect();
  }, [notes.status]);

  useEffect(() => {
    const observer = new MutationObserver(() => {
      coloursRef.current = null;
      setThemeTick((tick) => tick + 1);
    });
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
    return () => observer.disconnect();
  }, []);

  // A new song starts at the beginning, at the first zoom, centred on its notes.
  useEffect(() => {
    view.pxPerSec = START_PX_PER_SEC;
    view.scrollSec = 0;
  }, [songId]);
  useEffect(() => {
    if (shown && size.height > 0) view.topPitch = centredTopPitch(view, shown.lowPitch ?? 60, shown.highPitch ?? 97);
    // Only a new song, a new fold or the first layout recentre; zoom and scroll stay otherwise.
  }, [songId, octaveFold, notes.status, size.height > 0]);
  useEffect(() => {
    if (!picking) return;
    view.topPitch = clampTopPitch(view, (line ?? 60) + Math.floor((0.7 * (size.height - rollTopPx(LAYOUT))) / ROW_PX));
    // The pick starts from a button further down the panel: the key column must be in sight.
    canvasRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, [picking]);

  useEffect(() => {
    if (!shown || size.width <= 0) return;
    const overview = (overviewRef.current ??= document.createElement('canvas'));
    const width = Math.max(1, rollWidth(view));
    overview.width = width;
    overview.height = LAYOUT.overviewPx;
    const ctx = overview.getContext('2d');
    const canvas = canvasRef.current;
    if (ctx && canvas)
      drawOverview(ctx, width, shown, spanSec, lowPitch, highPitch, (coloursRef.current ??= themeColours(canvas)));
  }, [shown, size.width, spanSec, lowPitch, highPitch, themeTick]);

  useEffect(() => {
    redraw();
  });
  useEffect(
    () => () => {
      if (frameRef.current !== null) cancelAnimationFrame(frameRef.current);
      frameRef.current = null;
    },
    [],
  );

  useEffect(() => {
    if (!picking) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      propsRef.current.onPick(null);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [picking]);

  const canvas = canvasRef.current;
  useEffect(() => {
    if (!canvas) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const rect = canvas.getBoundingClientRect();
      const x = event.clientX - rect.left;
      const rollW = rollWidth(view);
      const steps = Math.sign(event.deltaY) || 0;
      if (event.ctrlKey || event.metaKey) {
        const anchor = x >= LAYOUT.keyColumnPx && x <= view.widthPx ? x - LAYOUT.keyColumnPx : rollW * FOLLOW_SHARE;
        Object.assign(view, zoomAround(view, -steps, anchor, rollW, view.spanSec));
      } else if (event.shiftKey) {
        if (propsRef.current.moving) return;
        view.scrollSec = clampScroll(
          view.scrollSec + (steps * rollW * 0.1) / view.pxPerSec,
          view.pxPerSec,
          rollW,
          view.spanSec,
        );
      } else {
        view.topPitch = clampTopPitch(view, view.topPitch - steps);
      }
      redraw();
    };
    canvas.addEventListener('wheel', onWheel, { passive: false });
    return () => canvas.removeEventListener('wheel', onWheel);
  }, [canvas]);

  function pointAt(event: React.PointerEvent<HTMLCanvasElement>) {
    const rect = event.currentTarget.getBoundingClientRect();
    const x = event.clientX - rect.left;
    const y = event.clientY - rect.top;
    return { x, y, area: areaAt(LAYOUT, x, y) };
  }

  /** The row of a key in the key column. */
  function keyPitch(y: number): number {
    return rowAtY(rollView(view), y - rollTopPx(LAYOUT));
  }

  function dragTo(x: number) {
    const rollW = rollWidth(view);
    if (dragRef.current === 'overview') {
      const sec = ((x - LAYOUT.keyColumnPx) / rollW) * view.spanSec;
      view.scrollSec = clampScroll(sec - rollW / view.pxPerSec / 2, view.pxPerSec, rollW, view.spanSec);
    } else if (dragRef.current === 'ruler') {
      propsRef.current.onSeek(Math.max(0, timeAtX(rollView(view), x - LAYOUT.keyColumnPx)));
    }
    redraw();
  }

  const onPointerDown = (event: React.PointerEvent<HTMLCanvasElement>) => {
    const { x, y, area } = pointAt(event);
    if (picking) {
      if (area === 'keys') props.onPick(Math.min(127, Math.max(1, keyPitch(y) - transpose)));
      return;
    }
    if (x < LAYOUT.keyColumnPx) return;
    dragRef.current = area === 'overview' || area === 'ruler' ? area : null;
    if (dragRef.current === null) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    dragTo(x);
  };
  const onPointerMove = (event: React.PointerEvent<HTMLCanvasElement>) => {
    const { x, y, area } = pointAt(event);
    if (dragRef.current) return dragTo(x);
    if (!picking) return;
    const hover = area === 'keys' ? keyPitch(y) : null;
    if (hover !== hoverRef.current) {
      hoverRef.current = hover;
      redraw();
    }
  };
  const onPointerUp = () => {
    dragRef.current = null;
    redraw();
  };

  if (notes.status === 'loading')
    return <div className="grid h-64 place-items-center rounded-xl bg-sunken text-sm text-muted">正在加载谱面…</div>;
  if (notes.status === 'failed')
    return <div className="grid h-64 place-items-center rounded-xl bg-sunken text-sm text-danger">{notes.text}</div>;
  if (shown && shown.notes.length === 0 && notes.notes.length === 0 && notes.unfiltered.length === 0) {
    return <div className="grid h-64 place-items-center rounded-xl bg-sunken text-sm text-muted">没有音符</div>;
  }
  return (
    <div className="relative">
      {picking && (
        <div className="fixed inset-0 z-10 bg-black/40" onPointerDown={() => props.onPick(null)} aria-hidden="true" />
      )}
      <canvas
        ref={canvasRef}
        data-testid="score-view"
        className={`relative block h-64 w-full rounded-xl ${picking ? 'z-20 cursor-pointer' : ''}`}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onPointerLeave={() => {
          if (hoverRef.current !== null) {
            hoverRef.current = null;
            redraw();
          }
        }}
      />
      {!picking && (marked.moved > 0 || marked.lost > 0) && (
        <p className="mt-1.5 flex flex-wrap gap-x-3 text-xs text-muted" data-testid="score-marks">
          {marked.moved > 0 && (
            <span className="flex items-center gap-1">
              <span aria-hidden className="inline-block h-2 w-3 rounded-sm border border-ink bg-accent" />
              {marked.moved} 个音移了八度
            </span>
          )}
          {marked.lost > 0 && (
            <span className="flex items-center gap-1">
              <span aria-hidden className="inline-block h-2 w-3 rounded-sm bg-danger" />
              {marked.lost} 个音可能被吞
            </span>
          )}
        </p>
      )}
      {picking && (
        <div className="relative z-20 mt-2 flex items-center justify-between rounded-lg bg-raised px-3 py-2 text-sm">
          <span>点击左侧音名，过滤该音及以下</span>
          <button type="button" className="text-accent" onClick={() => props.onPick(null)}>
            取消
          </button>
        </div>
      )}
    </div>
  );
}
