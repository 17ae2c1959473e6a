// The theme's colours for the canvas, resolved to plain rgb once per theme change (a canvas
// reads CSS variables only through a resolved value).
import type { Colours } from './draw';

function resolve(probe: CanvasRenderingContext2D, css: string): string {
  probe.clearRect(0, 0, 1, 1);
  probe.fillStyle = css;
  probe.fillRect(0, 0, 1, 1);
  const [r, g, b] = probe.getImageData(0, 0, 1, 1).data;
  return `rgb(${r}, ${g}, ${b})`;
}

export function themeColours(element: Element): Colours {
  const style = getComputedStyle(element);
  const value = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  const probe = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  const read = (name: string, fallback: string) =>
    probe ? resolve(probe, value(name, fallback)) : value(name, fallback);
  return {
    background: read('--surface', '#171a20'),
    ink: read('--ink', '#e7eaf0'),
    muted: read('--muted', '#9ba4b2'),
    line: read('--line', '#2a2f39'),
    shade: read('--sunken', '#0d0f13'),
    note: read('--accent', '#e8a04a'),
    lost: read('--danger', '#f07575'),
    moved: read('--ink', '#e7eaf0'),
  };
}
