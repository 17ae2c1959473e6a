// The unread wish count: asked for when a signed-in page shows it and every 5 minutes after,
// stopped at logout. One poller serves every component that shows the badge.
import { createStore } from '../../lib/store';

export const UNREAD_POLL_MS = 300_000;

export const unreadStore = createStore(0);

let users = 0;
let timer: ReturnType<typeof setInterval> | null = null;
let generation = 0;

function ask(count: () => Promise<number>): void {
  const asked = generation;
  count().then(
    (count) => asked === generation && unreadStore.set(count),
    () => undefined,
  );
}

/**
 * Starts polling for one signed-in user of the badge; the returned function stops it. The first
 * user's way of asking serves the poller until the last user stops it.
 */
export function watchUnread(count: () => Promise<number>): () => void {
  users += 1;
  if (users === 1) {
    generation += 1;
    ask(count);
    timer = setInterval(() => ask(count), UNREAD_POLL_MS);
  }
  return () => {
    users -= 1;
    if (users > 0) return;
    if (timer !== null) clearInterval(timer);
    timer = null;
    generation += 1;
  };
}

export function clearUnread(): void {
  generation += 1;
  unreadStore.set(0);
}
