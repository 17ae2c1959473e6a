// One pointer followed from its press to its release. The element keeps the pointer captured;
// moves are coalesced to one per animation frame; the release ends the gesture, and a cancel
// (the system cancelling the pointer, the capture lost, Escape, the window losing focus) cancels
// it instead. Exactly one of the two happens.

export interface Gesture<P> {
  move(point: P): void;
  /** The pointer was released here: the gesture takes effect. */
  end(point: P): void;
  /** The gesture stops and leaves things as they were before it. */
  cancel(): void;
}

/** How far the pointer must travel from the press before a click becomes a drag. */
export const DRAG_THRESHOLD_PX = 3;

export function isPastThreshold(from: { x: number; y: number }, to: { x: number; y: number }): boolean {
  return Math.hypot(to.x - from.x, to.y - from.y) >= DRAG_THRESHOLD_PX;
}

export class Drag<P> {
  private pending: P | null = null;
  private frame: number | null = null;
  private latest: P;
  private isOver = false;
  private readonly stopListening: () => void;

  constructor(
    element: Element,
    press: PointerEvent,
    private readonly gesture: Gesture<P>,
    pointOf: (event: PointerEvent) => P,
    /** Called once the gesture has ended or been cancelled. */
    private readonly onOver: () => void = () => undefined,
  ) {
    this.latest = pointOf(press);
    const id = press.pointerId;
    const ofThisPointer = (handler: (event: PointerEvent) => void) => (event: PointerEvent) => {
      if (event.pointerId === id) handler(event);
    };
    const onMove = ofThisPointer((event) => {
      this.latest = this.pending = pointOf(event);
      this.frame ??= requestAnimationFrame(() => {
        this.frame = null;
        this.flush();
      });
    });
    const onUp = ofThisPointer((event) => this.end(pointOf(event)));
    const onLost = ofThisPointer(() => this.cancel());
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      this.cancel();
    };
    const onBlur = () => this.cancel();
    const listeners: [EventTarget, string, EventListener, boolean][] = [
      [element, 'pointermove', onMove as EventListener, false],
      [element, 'pointerup', onUp as EventListener, false],
      [element, 'pointercancel', onLost as EventListener, false],
      [element, 'lostpointercapture', onLost as EventListener, false],
      [window, 'keydown', onKey as EventListener, true],
      [window, 'blur', onBlur, false],
    ];
    for (const [target, type, listener, capture] of listeners) target.addEventListener(type, listener, capture);
    this.stopListening = () => {
      for (const [target, type, listener, capture] of listeners) target.removeEventListener(type, listener, capture);
      try {
        if (element.hasPointerCapture(id)) element.releasePointerCapture(id);
      } catch {
        // Released already.
      }
    };
    try {
      element.setPointerCapture(id);
    } catch {
      // The pointer is already gone: its cancel or release still reaches the element.
    }
  }

  /** Where the pointer was last seen. */
  get last(): P {
    return this.latest;
  }

  /** Hands the gesture the latest move now, ahead of the frame that would. */
  flush(): void {
    if (this.pending === null || this.isOver) return;
    const point = this.pending;
    this.pending = null;
    this.gesture.move(point);
  }

  end(point: P): void {
    if (!this.finish()) return;
    this.gesture.end(point);
    this.onOver();
  }

  cancel(): void {
    if (!this.finish()) return;
    this.gesture.cancel();
    this.onOver();
  }

  private finish(): boolean {
    if (this.isOver) return false;
    this.isOver = true;
    this.stopListening();
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    this.pending = null;
    return true;
  }
}
