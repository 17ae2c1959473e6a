// The roll canvas: its view, the pointer gestures and the wheel. Pointer moves only record what
// happened; one animation frame applies them and draws, so a fast mouse costs one redraw a frame.
import { useEffect, useRef } from 'react';

import { instruments } from '../../core/instruments';
import { keyAt } from '../../core/keyColumn';
import { coveredParts, soundSegments } from '../../core/leadLine';
import { type EditorNote, noteEnd, type NoteId, normaliseNote } from '../../core/note';
import {
  copyNotes,
  deleteNotes,
  dragNotes,
  pencilNote,
  resizeNotes,
  sliceNotes,
  stretchNotes,
} from '../../core/noteOps';
import { overviewView, pannedView, wheelView } from '../../core/rollNavigation';
import { type EditorScore, viewLength, withNotes, withSelection } from '../../core/score';
import { gridBeats, type Snap } from '../../core/snap';
import { areaAt, pitchAtY, type RollView, rowAtY, timeAtX } from '../../core/rollGeometry';
import { EDITOR_LAYOUT, edgeScrollPx, pitchWindow, PX_PER_BEAT, refit, ROW_PX, scrolled, zoomToPitches } from '../../core/viewport';
import { hitNote, isInside, longestNote, notesAlong, notesInBox, stretchHandle, visibleNotes } from '../../core/visibleNotes';
import { commitDrag, editorStore, type EditorState, nextNoteId, patch, showDragStep } from './editorState';
import { followTransport, playheadBeat, sound, startPlay, stopPlay } from './playback';
import { type PressArea, pressAction } from './pressAction';
import { type RollFrame, RollPainter, TOP_PX } from './rollPainter';

const COPY_AFTER_PX = 3;

interface Pointer {
  x: number;
  y: number;
  isShift: boolean;
  isCtrl: boolean;
  isAlt: boolean;
}

interface Gesture {
  /** Scrolls the view when the pointer is near the roll's top or bottom. */
  autoScroll: boolean;
  move(pointer: Pointer): void;
  end(pointer: Pointer): void;
  marks?: () => Pick<RollFrame, 'box' | 'sliceLine'>;
}

function snapFor(state: EditorState, pointer: Pointer): Snap {
  return { grid: state.prefs.snap && !pointer.isAlt ? gridBeats(state.grid) : null };
}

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
    let view = initialView(Math.max(1, canvas.clientWidth - EDITOR_LAYOUT.keyColumnPx), Math.max(1, canvas.clientHeight - TOP_PX));
    let gesture: Gesture | null = null;
    let lastPointer: Pointer | null = null;
    let pendingMove: Pointer | null = null;
    let dirty = true;
    let frameId = 0;
    // Derived data, computed when the notes or the instrument change, never per frame.
    let derivedFor: { notes: readonly EditorNote[]; instrument: string; lead: boolean } | null = null;
    let longest = 0;
    let covered = new Map<EditorNote, [number, number][]>();

    const derive = (state: EditorState) => {
      const instrument = instruments[state.prefs.instrument];
      if (derivedFor?.notes === state.score.notes && derivedFor.instrument === instrument.id && derivedFor.lead === state.prefs.lead) return;
      const isRefit = derivedFor === null || !state.isGestureRunning || derivedFor.instrument !== instrument.id;
      derivedFor = { notes: state.score.notes, instrument: instrument.id, lead: state.prefs.lead };
      longest = longestNote(state.score.notes);
      covered = state.prefs.lead ? coveredParts(state.score.notes, soundSegments(state.score.notes, instrument, true)) : new Map();
      if (isRefit) view = refit(view, pitchWindow(instrument, state.score.notes));
    };

    const resize = () => {
      const dpr = window.devicePixelRatio || 1;
      canvas.width = Math.round(canvas.clientWidth * dpr);
      canvas.height = Math.round(canvas.clientHeight * dpr);
      view = refit({ ...view, widthPx: Math.max(1, canvas.clientWidth - EDITOR_LAYOUT.keyColumnPx), heightPx: Math.max(1, canvas.clientHeight - TOP_PX) }, view.window);
      dirty = true;
    };

    /** The selection's stretch handle; the slice tool has none. */
    const handleOf = (state: EditorState) =>
      state.prefs.tool === 'slice' ? null : stretchHandle(state.score.notes.filter((n) => state.score.selection.has(n.id)), view);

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
        handle: handleOf(state),
      });
      canvas.dataset.drawMs = (performance.now() - started).toFixed(2);
      Object.assign(canvas.dataset, {
        playheadBeat: playhead,
        leftBeat: view.leftTime,
        topPitch: view.topPitch,
        pxPerBeat: view.pxPerTime,
        rowPx: view.rowPx,
        rollLeftPx: EDITOR_LAYOUT.keyColumnPx,
        rollTopPx: TOP_PX,
      });
    };

    const tick = () => {
      frameId = requestAnimationFrame(tick);
      if (pendingMove && gesture) {
        gesture.move(pendingMove);
        pendingMove = null;
        dirty = true;
      }
      if (gesture?.autoScroll && lastPointer) {
        const step = edgeScrollPx(lastPointer.y - TOP_PX, view.heightPx);
        if (step !== 0) {
          view = scrolled(view, 0, step);
          gesture.move(lastPointer);
          dirty = true;
        }
      }
      const state = editorStore.get();
      if (state.transport.isPlaying) {
        followTransport();
        dirty = true;
      }
      if (dirty) {
        dirty = false;
        draw();
      }
    };

    const pointerOf = (event: PointerEvent | MouseEvent): Pointer => {
      const rect = canvas.getBoundingClientRect();
      return { x: event.clientX - rect.left, y: event.clientY - rect.top, isShift: event.shiftKey, isCtrl: event.ctrlKey || event.metaKey, isAlt: event.altKey };
    };
    const areaOf = (p: Pointer): PressArea => areaAt(EDITOR_LAYOUT, p.x, p.y);
    const rollX = (p: Pointer) => p.x - EDITOR_LAYOUT.keyColumnPx;
    const rollY = (p: Pointer) => p.y - TOP_PX;
    const beatOf = (p: Pointer) => timeAtX(view, rollX(p));

    /** A drag over the score as it was at the press; committed once at the end. */
    const scoreDrag = (step: (origin: EditorScore, p: Pointer) => EditorScore, onEnd?: () => void): Gesture => {
      const origin = editorStore.get().score;
      patch({ isGestureRunning: true });
      return {
        autoScroll: true,
        move: (p) => showDragStep(step(origin, p)),
        end: (p) => {
          showDragStep(step(origin, p));
          sound.releaseAudition();
          onEnd?.();
          commitDrag(origin);
        },
      };
    };

    /** Moves (or Shift-copies) notes from `origin`; the whole drag is one step from `before`. */
    const moveGesture = (
      start: Pointer,
      before: EditorScore,
      origin: EditorScore,
      ids: ReadonlySet<NoteId>,
      isCopy: boolean,
      pressedPitch: number,
    ): Gesture => {
      patch({ isGestureRunning: true });
      let base = origin;
      let moving = ids;
      let copied = false;
      let soundingPitch = pressedPitch;
      sound.auditionPitch(pressedPitch);
      const apply = (p: Pointer) => {
        if (isCopy && !copied && Math.hypot(p.x - start.x, p.y - start.y) >= COPY_AFTER_PX) {
          copied = true;
          base = copyNotes(origin, moving, nextNoteId);
          moving = base.selection;
        }
        const state = editorStore.get();
        const moved = dragNotes(
          base,
          moving,
          { dt: beatOf(p) - beatOf(start), dp: pitchAtY(view, rollY(p)) - pitchAtY(view, rollY(start)), isShift: p.isShift, isCtrl: p.isCtrl },
          snapFor(state, p),
        );
        showDragStep(moved);
        const pitch = pressedPitch + (moved.notes.find((n) => moving.has(n.id))?.pitch ?? 0) - (base.notes.find((n) => moving.has(n.id))?.pitch ?? 0);
        if (pitch !== soundingPitch) {
          soundingPitch = pitch;
          sound.auditionPitch(pitch);
        }
      };
      return {
        autoScroll: true,
        move: apply,
        end: (p) => {
          apply(p);
          sound.releaseAudition();
          commitDrag(before);
        },
      };
    };

    const startGesture = (event: PointerEvent, p: Pointer): Gesture | null => {
      const state = editorStore.get();
      const area = areaOf(p);
      const visible = visibleNotes(state.score.notes, longest, view);
      const hit = area === 'roll' ? hitNote(visible, view, rollX(p), rollY(p)) : null;
      const handle = handleOf(state);
      const action = pressAction({
        button: event.button,
        tool: state.prefs.tool,
        area,
        isShift: p.isShift,
        isCtrl: p.isCtrl,
        onHandle: area === 'roll' && handle !== null && isInside(handle, rollX(p), rollY(p)),
        note: hit ? { isSelected: state.score.selection.has(hit.note.id), isResize: hit.isResize } : null,
      });
      switch (action.kind) {
        case 'none':
          return null;
        case 'pan': {
          let last = p;
          // A release may come before the frame that would have applied the last move.
          const follow = (q: Pointer) => {
            view = pannedView(view, q.x - last.x, q.y - last.y);
            last = q;
          };
          return { autoScroll: false, move: follow, end: follow };
        }
        case 'audition': {
          let pitch = keyAt(view, rollX(p) + EDITOR_LAYOUT.keyColumnPx, rollY(p));
          void sound.unlock();
          sound.auditionPitch(pitch);
          return {
            autoScroll: false,
            move: (q) => {
              const next = keyAt(view, Math.max(0, q.x), rollY(q));
              if (next !== pitch) sound.auditionPitch((pitch = next));
            },
            end: () => sound.releaseAudition(),
          };
        }
        case 'overview': {
          const follow = (q: Pointer) => (view = overviewView(view, rollX(q), viewLength(editorStore.get().score.notes)));
          follow(p);
          return { autoScroll: false, move: follow, end: follow };
        }
        case 'seek': {
          const seek = (q: Pointer) => {
            const beat = Math.max(0, beatOf(q));
            const wasPlaying = editorStore.get().transport.isPlaying;
            if (wasPlaying) stopPlay();
            patch({ cueBeat: beat });
            if (wasPlaying) void startPlay();
          };
          seek(p);
          return { autoScroll: false, move: seek, end: () => undefined };
        }
        case 'erase': {
          if (!hit) {
            showDragStep(withSelection(state.score, []));
          }
          // Erasing goes on from what is left so far, not from the score at the press, and
          // takes every note between the last pointer position and this one.
          let last = p;
          return scoreDrag((_, q) => {
            const current = editorStore.get().score;
            const under = notesAlong(visibleNotes(current.notes, longest, view), view, rollX(last), rollY(last), rollX(q), rollY(q));
            last = q;
            return under.size > 0 ? deleteNotes(current, under) : current;
          });
        }
        case 'pitchZoom': {
          const from = rowAtY(view, rollY(p));
          let to = from;
          return {
            autoScroll: true,
            move: (q) => (to = rowAtY(view, rollY(q))),
            end: () => (view = zoomToPitches(view, from, to)),
            marks: () => {
              const top = Math.min(rowAtY(view, 0), Math.max(from, to));
              const y0 = (view.topPitch - (top + 1)) * view.rowPx;
              return { box: { x: 0, y: y0, width: view.widthPx, height: (Math.abs(from - to) + 1) * view.rowPx }, sliceLine: null };
            },
          };
        }
        case 'box': {
          const kept = action.isAdding ? state.score.selection : new Set<NoteId>();
          const startBeat = beatOf(p);
          const startPitch = pitchAtY(view, rollY(p));
          let current = p;
          return {
            autoScroll: true,
            move: (q) => (current = q),
            end: (q) => {
              const s = editorStore.get().score;
              const ids = notesInBox(s.notes, longest, startBeat, beatOf(q), startPitch, pitchAtY(view, rollY(q)));
              const moved = Math.hypot(q.x - p.x, q.y - p.y) >= COPY_AFTER_PX;
              patch({ score: withSelection(s, moved ? [...kept, ...ids] : kept) });
            },
            marks: () => ({
              box: {
                x: Math.min(rollX(p), rollX(current)),
                y: Math.min(rollY(p), rollY(current)),
                width: Math.abs(current.x - p.x),
                height: Math.abs(current.y - p.y),
              },
              sliceLine: null,
            }),
          };
        }
        case 'slice': {
          let current = p;
          return {
            autoScroll: false,
            move: (q) => (current = q),
            end: (q) => {
              const s = editorStore.get();
              const a = { beat: beatOf(p), pitch: pitchAtY(view, rollY(p)) };
              const b = { beat: beatOf(q), pitch: pitchAtY(view, rollY(q)) };
              const next = sliceNotes(s.score, a, b, snapFor(s, q), nextNoteId);
              if (next !== s.score) {
                const before = s.score;
                showDragStep(next);
                commitDrag(before);
              }
            },
            marks: () => ({ box: null, sliceLine: { x0: rollX(p), y0: rollY(p), x1: rollX(current), y1: rollY(current) } }),
          };
        }
        case 'stretch':
          return scoreDrag((origin, q) => stretchNotes(origin, origin.selection, beatOf(q), snapFor(editorStore.get(), q)));
        case 'resize': {
          const ids = action.isGroup ? state.score.selection : new Set([hit!.note.id]);
          const start = withSelection(state.score, ids);
          showDragStep(start);
          return scoreDrag(
            (_, q) => resizeNotes(start, ids, beatOf(q) - beatOf(p), snapFor(editorStore.get(), q)),
            () => {
              const note = editorStore.get().score.notes.find((n) => n.id === hit!.note.id);
              if (note) patch({ lastLengthBeats: note.dur });
            },
          );
        }
        case 'move': {
          const ids = action.isGroup ? state.score.selection : new Set([hit!.note.id]);
          const origin = withSelection(state.score, ids);
          showDragStep(origin);
          return moveGesture(p, state.score, origin, ids, action.isCopy, hit!.note.pitch);
        }
        case 'draw': {
          const snap = snapFor(state, p);
          const pitch = rowAtY(view, rollY(p));
          const length = action.isOpening ? (snap.grid ?? gridBeats(state.grid)) : state.lastLengthBeats;
          const note = normaliseNote(nextNoteId(), pencilNote(beatOf(p), pitch, snap, length));
          const ids = new Set([note.id]);
          const origin = withNotes(state.score, [...state.score.notes, note], ids);
          if (!action.isOpening) {
            showDragStep(origin);
            return moveGesture(p, state.score, origin, ids, false, pitch);
          }
          const before = state.score;
          showDragStep(origin);
          patch({ isGestureRunning: true });
          sound.auditionPitch(pitch);
          return {
            autoScroll: true,
            move: (q) => showDragStep(resizeNotes(origin, ids, Math.max(0, beatOf(q) - noteEnd(note)), snapFor(editorStore.get(), q))),
            end: () => {
              sound.releaseAudition();
              const drawn = editorStore.get().score.notes.find((n) => n.id === note.id);
              if (drawn) patch({ lastLengthBeats: drawn.dur });
              commitDrag(before);
            },
          };
        }
      }
    };

    const onDown = (event: PointerEvent) => {
      if (gesture) return;
      const p = pointerOf(event);
      event.preventDefault();
      gesture = startGesture(event, p);
      if (gesture) {
        canvas.setPointerCapture(event.pointerId);
        lastPointer = p;
      }
      dirty = true;
    };
    const onMove = (event: PointerEvent) => {
      if (!gesture) return;
      lastPointer = pendingMove = pointerOf(event);
    };
    const onUp = (event: PointerEvent) => {
      if (!gesture) return;
      const ending = gesture;
      gesture = null;
      pendingMove = null;
      lastPointer = null;
      ending.end(pointerOf(event));
      if (editorStore.get().isGestureRunning) patch({ isGestureRunning: false });
      dirty = true;
    };
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const p = pointerOf(event);
      const { deltaX, deltaY, deltaMode } = event;
      view = wheelView(view, { deltaX, deltaY, deltaMode, ...p, overKeys: areaOf(p) === 'keys', xPx: rollX(p), yPx: rollY(p) });
      dirty = true;
    };
    const onContextMenu = (event: MouseEvent) => event.preventDefault();

    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(canvas);
    const unsubscribe = editorStore.subscribe(() => (dirty = true));
    canvas.addEventListener('pointerdown', onDown);
    canvas.addEventListener('pointermove', onMove);
    canvas.addEventListener('pointerup', onUp);
    canvas.addEventListener('pointercancel', onUp);
    canvas.addEventListener('wheel', onWheel, { passive: false });
    canvas.addEventListener('contextmenu', onContextMenu);
    frameId = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frameId);
      observer.disconnect();
      unsubscribe();
      canvas.removeEventListener('pointerdown', onDown);
      canvas.removeEventListener('pointermove', onMove);
      canvas.removeEventListener('pointerup', onUp);
      canvas.removeEventListener('pointercancel', onUp);
      canvas.removeEventListener('wheel', onWheel);
      canvas.removeEventListener('contextmenu', onContextMenu);
    };
  }, []);

  return <canvas ref={canvasRef} id="roll" className="block h-full w-full touch-none select-none" />;
}
