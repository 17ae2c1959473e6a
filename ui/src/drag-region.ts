import { windowOp } from './bridge';

// A primary-button press on a drag region moves the window.
export function enableDragRegions(): void {
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const region = e.target.closest('[data-drag-region]');
    if (!region || region.getAttribute('data-drag-region') === 'false') return;
    if (e.target.closest('button, input, select, textarea, a')) return;
    windowOp('start_dragging').catch(() => undefined);
  });
}
