// The main window shows a plain background of the page's canvas colour until the page has
// painted, so a start never shows an empty rectangle. The page tells the window when its first
// frame is on screen, and which appearance to show before the next start's first frame.
import { invoke, windowOp } from '../bridge';

let markPainted: () => void = () => {};

/** Settles when the page has reported its first frame on screen: work the first frame does not
 * need waits for it, so the start-up's little time goes to that frame. */
export const firstPaint = new Promise<void>((resolve) => {
  markPainted = resolve;
});

// Two animation frames after the frame's first commit: the first frame with the frame in it has
// then reached the window.
export function reportPainted(): void {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      document.documentElement.classList.remove('until-painted');
      windowOp('painted').catch(() => undefined);
      markPainted();
    }),
  );
}

// Follows the document's "dark" class (the theme, including the system's preference).
export function rememberWindowBackground(): void {
  let last: boolean | undefined;
  const send = () => {
    const dark = document.documentElement.classList.contains('dark');
    if (dark === last) return;
    last = dark;
    invoke('remember_window_background', { dark }).catch(() => undefined);
  };
  new MutationObserver(send).observe(document.documentElement, {
    attributes: true,
    attributeFilter: ['class'],
  });
  send();
}
