// Makes a page behave like an application: no context menu, no browser keys, and Tab, Space or
// a mouse press never moves the focus except onto typing controls. Elements inside a drag
// region ([data-drag-region] other than "false") keep their presses for window dragging.
// This is the only copy of the lock: every page installs it from its own entry script.

const NOT_TYPING = new Set([
  'button',
  'checkbox',
  'radio',
  'submit',
  'reset',
  'file',
  'image',
  'range',
  'color',
  'hidden',
]);

function isTyping(el: Element | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  if (el.isContentEditable) return true;
  if (el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  return el instanceof HTMLInputElement && !NOT_TYPING.has((el.type || 'text').toLowerCase());
}

function keepsFocus(el: EventTarget | null): boolean {
  if (!(el instanceof Element)) return false;
  if (isTyping(el)) return true;
  const label = el.closest('label');
  if (!label) return false;
  const id = label.getAttribute('for');
  const control = id ? document.getElementById(id) : label.querySelector('input, textarea, select');
  return isTyping(control);
}

function inDragRegion(el: EventTarget | null): boolean {
  if (!(el instanceof Element)) return false;
  const region = el.closest('[data-drag-region]');
  return region !== null && region.getAttribute('data-drag-region') !== 'false';
}

function blurActive(): void {
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body && !keepsFocus(active)) active.blur();
}

function swallow(e: Event): void {
  e.preventDefault();
  e.stopImmediatePropagation();
}

const PLAIN_BLOCKED = new Set(['u', 'U', 'p', 'P', 'r', 'R', '+', '=', '-', '0']);
const SAVE_KEYS = new Set(['s', 'S']);

/** Developer tools, reload, print, view source, zoom and, unless the page saves, Ctrl+S. */
export function isBlockedBrowserKey(e: KeyboardEvent, pageSaves = false): boolean {
  if (e.key === 'F12' || e.key === 'F5' || e.key === 'F3') return true;
  const mod = e.ctrlKey || e.metaKey;
  if (mod && e.shiftKey && ['I', 'J', 'C', 'K'].includes(e.key)) return true;
  return mod && (PLAIN_BLOCKED.has(e.key) || (!pageSaves && SAVE_KEYS.has(e.key)));
}

function blockBrowserUi(pageSaves: boolean): void {
  window.addEventListener('contextmenu', (e) => e.preventDefault(), true);
  window.addEventListener(
    'keydown',
    (e) => {
      if (isBlockedBrowserKey(e, pageSaves)) swallow(e);
    },
    true,
  );
}

/** The editor keeps Ctrl+S, Tab, Space and the mouse for itself. */
export function lockEditorWebview(): void {
  blockBrowserUi(true);
}

export function lockWebview(): void {
  const focusKeys = (e: KeyboardEvent) => {
    if (e.isComposing) return;
    const tab = e.key === 'Tab' || e.code === 'Tab';
    const space = e.key === ' ' || e.code === 'Space';
    if (!tab && !space) return;
    if (space && keepsFocus(e.target)) return;
    swallow(e);
    blurActive();
  };
  window.addEventListener('keydown', focusKeys, true);
  window.addEventListener('keyup', focusKeys, true);
  window.addEventListener(
    'mousedown',
    (e) => {
      if (e.defaultPrevented || keepsFocus(e.target) || inDragRegion(e.target)) return;
      e.preventDefault();
      const active = document.activeElement;
      if (active instanceof HTMLElement && active !== document.body) active.blur();
    },
    true,
  );
  blockBrowserUi(false);
}
