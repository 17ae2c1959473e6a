// The bass filter pitch, shown and edited as transposed. Held buttons repeat: one step at once,
// then after 400 ms every 50 ms; the value is stored when released.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { bassLabel, shownBass, storedBass } from './controlValues';

export function BassSpin({
  stored,
  transpose,
  disabled,
  onStore,
}: {
  stored: number;
  transpose: number;
  disabled: boolean;
  onStore: (stored: number) => void;
}) {
  const [shown, setShown] = useState(() => shownBass(stored, transpose));
  const shownRef = useRef(shown);
  const timers = useRef<{ delay?: ReturnType<typeof setTimeout>; repeat?: ReturnType<typeof setInterval> }>({});
  useEffect(() => {
    shownRef.current = shownBass(stored, transpose);
    setShown(shownRef.current);
  }, [stored, transpose]);
  useEffect(() => () => release(false), []);

  function set(value: number) {
    shownRef.current = Math.min(127, Math.max(0, value));
    setShown(shownRef.current);
  }

  function release(store: boolean) {
    clearTimeout(timers.current.delay);
    clearInterval(timers.current.repeat);
    timers.current = {};
    if (store && shownRef.current !== shownBass(stored, transpose)) onStore(storedBass(shownRef.current, transpose));
  }

  function hold(step: number) {
    set(shownRef.current + step);
    timers.current.delay = setTimeout(() => {
      timers.current.repeat = setInterval(() => set(shownRef.current + step), 50);
    }, 400);
  }

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const next = {
      ArrowUp: shown + 1,
      ArrowRight: shown + 1,
      ArrowDown: shown - 1,
      ArrowLeft: shown - 1,
      Home: 0,
      End: 127,
    }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    set(next);
    onStore(storedBass(shownRef.current, transpose));
  }

  const button = (label: string, text: string, step: number) => (
    <button
      type="button"
      aria-label={label}
      disabled={disabled}
      className="grid size-7 place-items-center rounded-md border border-line bg-raised text-sm disabled:opacity-50"
      onPointerDown={() => hold(step)}
      onPointerUp={() => release(true)}
      onPointerLeave={() => timers.current.delay && release(true)}
    >
      {text}
    </button>
  );

  return (
    <div className="flex items-center gap-1">
      {button('降低半音', '−', -1)}
      <div
        role="spinbutton"
        tabIndex={disabled ? -1 : 0}
        aria-label="低音过滤音高"
        aria-valuemin={0}
        aria-valuemax={127}
        aria-valuenow={shown}
        aria-valuetext={bassLabel(shown)}
        aria-disabled={disabled}
        className="w-12 rounded-md bg-sunken py-1 text-center text-sm tabular-nums outline-none"
        onClick={(event) => event.currentTarget.focus()}
        onKeyDown={disabled ? undefined : onKeyDown}
      >
        {bassLabel(shown)}
      </div>
      {button('升高半音', '+', 1)}
    </div>
  );
}
