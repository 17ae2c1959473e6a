// The main window shows a plain background of the page's canvas colour until the page has
// painted, so a start never shows an empty rectangle. The page tells the window when its first
// frame is on screen (its inline starter does, before the scripts run), and which appearance to
// show before the next start's first frame.
import { invoke } from '../bridge';

/** Settles once the page's first frame is on screen: work that frame does not need waits for
 * it, so the start-up's little time goes to that frame. The page's markup is built with the
 * pages; the inline starter (inline/main-start.js) tells the window when it has painted and
 * takes the "until-painted" class off the document. */
export function firstPaint(): Promise<void> {
  const root = document.documentElement;
  const painted = () => !root.classList.contains('until-painted');
  return new Promise((resolve) => {
    if (painted()) return resolve();
    const observer = new MutationObserver(() => {
      if (!painted()) return;
      observer.disconnect();
      resolve();
    });
    observer.observe(root, { attributes: true, attributeFilter: ['class'] });
  });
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
