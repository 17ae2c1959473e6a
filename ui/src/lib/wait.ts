// A timer that a signal can end early: resolves after `ms`, or rejects with `cancelled()` once
// the signal aborts (at once when it already has).
export function wait(ms: number, signal: AbortSignal, cancelled: () => unknown = () => signal.reason): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(cancelled());
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(cancelled());
    };
    signal.addEventListener('abort', onAbort, { once: true });
  });
}
