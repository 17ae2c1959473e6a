// The roll canvas: its view, the wheel, and the pointer gestures (gestures/) followed by one drag
// each. Pointer moves only record what happened; one animation frame applies them and draws, so a
// fast mouse costs one redraw a frame.
import { useEffect, useRef } from 'react';

import { instruments } from '../../core/instruments';
import { coveredParts, soundSegments } from '../../core/leadLine';
import type { EditorNote } from '../../core/note';
import { wheelView } from '../../core/rollNavigation';
import { areaAt, type RollView } from '../../core/rollGeometry';
import { viewLength } from '../../core/score';
import { EDITOR_LAYOUT, edgeScrollPx, pitchWindow, PX_PER_BEAT, refit, ROW_PX, scrolled } from '../../core/viewport';
import { longestNote, visibleNotes } from '../../core/visibleNotes';
import { Drag } from '../../lib/drag';
import { editorStore, type EditorState, patch } from './editorState';
import { gestureFor, type RollContext, type RollGesture, type RollPointer, stretchHandleOf } from './gestures';
import { followTransport, playheadBeat, sound, startPlay, stopPlay } from './playback';
import { RollPainter, TOP_PX } from './rollPainter';

const KEYS_PX = EDITOR_LAYOUT.keyColumnPx;

function initialView(width: number, height: number): RollView {
  const window = pitchWindow(instruments[editorStore.get().prefs.instrument], editorStore.get().score.notes);
  const middle = (instruments.harmonica.low + instruments.harmonica.high) / 2;
  const view: RollView = {
    leftTime: 0,
    topPitch: middle + height / ROW_PX.initial / 2,
    pxPerTime: PX_PER_BEAT.initial,
    rowPx: ROW_PX.initial,
    widthPx: width,
    heightPx: height,
    window,
  };
  return refit(view, window);
}

export function Roll() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current!;
    const context = canvas.getContext('2d')!;
    const painter = new RollPainter();
    let view = initialView(Math.max(1, canvas.clientWidth - KEYS_PX), Math.max(1, canvas.clientHeight - TOP_PX));
    let gesture: RollGesture | null = null;
    let drag: Drag<RollPointer> | null = null;
    let dirty = true;
    let frameId = 0;
    // Derived data, computed when the notes or the instrument change, never per frame.
    let derivedFor: { notes: readonly EditorNote[]; instrument: string; lead: boolean } | null = null;
    let longest = 0;
    let covered = new Map<EditorNote, [number, number][]>();

    const roll: RollContext = {
      view: () => view,
      setView(next) {
        view = next;
        dirty = true;
      },
      longest: () => longest,
      sound,
      transport: { start: startPlay, stop: stopPlay },
    };

    const derive = (state: EditorState) => {
      const instrument = instruments[state.prefs.instrument];
      if (
        derivedFor?.notes === state.score.notes &&
        derivedFor.instrument === instrument.id &&
        derivedFor.lead === state.prefs.lead
      )
        return;
      const isRefit = derivedFor === null || !state.isGestureRunning || derivedFor.instrument !== instrument.id;
      derivedFor = { notes: state.score.notes, instrument: instrument.id, lead: state.prefs.lead };
      longest = longestNote(state.score.notes);
      covered = state.prefs.lead
        ? coveredParts(state.score.notes, soundSegments(state.score.notes, instrument, true))
        : new Map();
      if (isRefit) view = refit(view, pitchWindow(instrument, state.score.notes));
    };

    const resize = () => {
      const dpr = window.devicePixelRatio || 1;
      canvas.width = Math.round(canvas.clientWidth * dpr);
      canvas.height = Math.round(canvas.clientHeight * dpr);
      view = refit(
        {
          ...view,
          widthPx: Math.max(1, canvas.clientWidth - KEYS_PX),
          heightPx: Math.max(1, canvas.clientHeight - TOP_PX),
        },
        view.window,
      );
      dirty = true;
    };

    const draw = () => {
      const state = editorStore.get();
      derive(state);
      const marks = gesture?.marks?.() ?? { box: null, sliceLine: null };
      const playhead = playheadBeat(state);
      const started = performance.now();
      painter.paint(context, {
        view,
        dpr: window.devicePixelRatio || 1,
        notes: state.score.notes,
        visible: visibleNotes(state.score.notes, longest, view),
        selection: state.score.selection,
        instrument: instruments[state.prefs.instrument],
        noteNames: state.prefs.noteNames,
        noteNameStyle: state.prefs.noteNameStyle,
        covered,
        lengthBeats: viewLength(state.score.notes),
        playheadBeat: playhead,
        isGestureRunning: state.isGestureRunning,
        ...marks,
        handle: stretchHandleOf(state, view),
      });
      canvas.dataset.drawMs = (performance.now() - started).toFixed(2);
      Object.assign(canvas.dataset, {
        playheadBeat: playhead,
        leftBeat: view.leftTime,
        topPitch: view.topPitch,
        pxPerBeat: view.pxPerTime,
        rowPx: view.rowPx,
        rollLeftPx: KEYS_PX,
        rollTopPx: TOP_PX,
      });
    };

    const tick = () => {
      frameId = requestAnimationFrame(tick);
      drag?.flush();
      if (gesture?.autoScroll && drag) {
        const step = edgeScrollPx(drag.last.y - TOP_PX, view.heightPx);
        if (step !== 0) {
          view = scrolled(view, 0, step);
          gesture.move(drag.last);
          dirty = true;
        }
      }
      if (editorStore.get().transport.isPlaying) {
        followTransport();
        dirty = true;
      }
      if (dirty) {
        dirty = false;
        draw();
      }
    };

    const pointerOf = (event: PointerEvent | MouseEvent): RollPointer => {
      const rect = canvas.getBoundingClientRect();
      return {
        x: event.clientX - rect.left,
        y: event.clientY - rect.top,
        isShift: event.shiftKey,
        isCtrl: event.ctrlKey || event.metaKey,
        isAlt: event.altKey,
      };
    };

    const onDown = (event: PointerEvent) => {
      if (drag) return;
      event.preventDefault();
      const started = gestureFor(roll, event.button, pointerOf(event));
      dirty = true;
      if (!started) return;
      gesture = started;
      const follow = {
        move(pointer: RollPointer) {
          started.move(pointer);
          dirty = true;
        },
        end: (pointer: RollPointer) => started.end(pointer),
        cancel: () => started.cancel(),
      };
      drag = new Drag(canvas, event, follow, pointerOf, () => {
        gesture = drag = null;
        if (editorStore.get().isGestureRunning) patch({ isGestureRunning: false });
        dirty = true;
      });
    };
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const p = pointerOf(event);
      const { deltaX, deltaY, deltaMode } = event;
      view = wheelView(view, {
        deltaX,
        deltaY,
        deltaMode,
        ...p,
        overKeys: areaAt(EDITOR_LAYOUT, p.x, p.y) === 'keys',
        xPx: p.x - KEYS_PX,
        yPx: p.y - TOP_PX,
      });
      dirty = true;
    };
    const onContextMenu = (event: MouseEvent) => event.preventDefault();

    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(canvas);
    const unsubscribe = editorStore.subscribe(() => (dirty = true));
    canvas.addEventListener('pointerdown', onDown);
    canvas.addEventListener('wheel', onWheel, { passive: false });
    canvas.addEventListener('contextmenu', onContextMenu);
    frameId = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frameId);
      drag?.cancel();
      observer.disconnect();
      unsubscribe();
      canvas.removeEventListener('pointerdown', onDown);
      canvas.removeEventListener('wheel', onWheel);
      canvas.removeEventListener('contextmenu', onContextMenu);
    };
  }, []);

  return <canvas ref={canvasRef} id="roll" className="block h-full w-full touch-none select-none" />;
}
