// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { Drag } from './drag';

function pointer(type: string, x: number, pointerId = 1): Event {
  return Object.assign(new MouseEvent(type, { clientX: x, bubbles: true }), { pointerId });
}

function follow() {
  const element = document.createElement('div');
  const gesture = { move: vi.fn(), end: vi.fn(), cancel: vi.fn() };
  const over = vi.fn();
  const drag = new Drag(element, pointer('pointerdown', 0) as PointerEvent, gesture, (event) => event.clientX, over);
  return { element, gesture, over, drag };
}

describe('a drag', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] }));
  afterEach(() => vi.useRealTimers());

  it('hands the gesture one move a frame, the latest', () => {
    const { element, gesture, drag } = follow();
    element.dispatchEvent(pointer('pointermove', 5));
    element.dispatchEvent(pointer('pointermove', 9));
    element.dispatchEvent(pointer('pointermove', 50, 2));
    expect(gesture.move).not.toHaveBeenCalled();
    expect(drag.last).toBe(9);
    vi.advanceTimersToNextFrame();
    expect(gesture.move.mock.calls).toEqual([[9]]);
    element.dispatchEvent(pointer('pointermove', 12));
    drag.flush();
    vi.advanceTimersToNextFrame();
    expect(gesture.move.mock.calls).toEqual([[9], [12]]);
  });

  it.each([
    ['the release', (element: Element) => element.dispatchEvent(pointer('pointerup', 20)), 'end'],
    ['a cancelled pointer', (element: Element) => element.dispatchEvent(pointer('pointercancel', 20)), 'cancel'],
    ['the capture lost', (element: Element) => element.dispatchEvent(pointer('lostpointercapture', 20)), 'cancel'],
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })), 'cancel'],
    ['the window losing focus', () => window.dispatchEvent(new Event('blur')), 'cancel'],
  ] as const)('%s: the gesture gets %s, once, and nothing after', (_, trigger, outcome) => {
    const { element, gesture, over } = follow();
    element.dispatchEvent(pointer('pointermove', 7));
    trigger(element);
    element.dispatchEvent(pointer('pointerup', 30));
    window.dispatchEvent(new Event('blur'));
    element.dispatchEvent(pointer('pointermove', 40));
    vi.advanceTimersToNextFrame();
    expect(gesture.end.mock.calls).toEqual(outcome === 'end' ? [[20]] : []);
    expect(gesture.cancel.mock.calls).toHaveLength(outcome === 'cancel' ? 1 : 0);
    expect(gesture.move).not.toHaveBeenCalled();
    expect(over).toHaveBeenCalledOnce();
  });

  it('leaves other keys and other pointers alone', () => {
    const { element, gesture } = follow();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    element.dispatchEvent(pointer('pointerup', 3, 2));
    expect(gesture.end).not.toHaveBeenCalled();
    expect(gesture.cancel).not.toHaveBeenCalled();
  });
});
