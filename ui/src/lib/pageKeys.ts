// The page's own key handling, heard before the window lock: the lock swallows Space, Tab, F3,
// F5 and F12 at window capture, so a listener added after it would never see them. One capture
// listener is installed ahead of the lock and hands each key press to the handlers registered
// later by the views, the latest first; a handler that returns true took the key, and the
// handlers registered before it do not see it.
type KeyHandler = (event: KeyboardEvent) => boolean | void;

const handlers = new Set<KeyHandler>();

export function installPageKeys(target: Window = window): void {
  target.addEventListener(
    'keydown',
    (event) => {
      for (const handler of [...handlers].reverse()) if (handler(event) === true) return;
    },
    true,
  );
}

export function onPageKey(handler: KeyHandler): () => void {
  handlers.add(handler);
  return () => handlers.delete(handler);
}
