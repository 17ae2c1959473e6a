// The page's own key handling, heard before the window lock: the lock swallows Space, Tab, F3,
// F5 and F12 at window capture, so a listener added after it would never see them. One capture
// listener is installed ahead of the lock and hands each key press to the handlers registered
// later by the views (a handler may swallow the key itself).
type KeyHandler = (event: KeyboardEvent) => void;

const handlers = new Set<KeyHandler>();

export function installPageKeys(target: Window = window): void {
  target.addEventListener('keydown', (event) => handlers.forEach((handler) => handler(event)), true);
}

export function onPageKey(handler: KeyHandler): () => void {
  handlers.add(handler);
  return () => handlers.delete(handler);
}
