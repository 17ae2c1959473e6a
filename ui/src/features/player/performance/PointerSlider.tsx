// A slider driven by pointer events: the window lock cancels presses on native range inputs.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { sliderValue } from './controlValues';

export function PointerSlider({
  label,
  min,
  max,
  step,
  value,
  shown,
  onChange,
}: {
  label: string;
  min: number;
  max: number;
  step: number;
  value: number;
  shown: string;
  onChange: (value: number) => void;
}) {
  const trackRef = useRef<HTMLDivElement>(null);
  const share = max > min ? (Math.min(max, Math.max(min, value)) - min) / (max - min) : 0;

  function fromPointer(event: PointerEvent<HTMLDivElement>) {
    const rect = trackRef.current!.getBoundingClientRect();
    const ratio = rect.width > 0 ? (event.clientX - rect.left) / rect.width : 0;
    const next = sliderValue(min + ratio * (max - min), min, max, step);
    if (next !== value) onChange(next);
  }

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const delta =
      event.key === 'ArrowRight' || event.key === 'ArrowUp'
        ? step
        : event.key === 'ArrowLeft' || event.key === 'ArrowDown'
          ? -step
          : 0;
    if (delta === 0) return;
    event.preventDefault();
    const next = sliderValue(value + delta, min, max, step);
    if (next !== value) onChange(next);
  }

  return (
    <div className="flex items-center gap-3">
      <span className="w-16 shrink-0 text-sm text-muted">{label}</span>
      <div
        ref={trackRef}
        role="slider"
        tabIndex={0}
        aria-label={label}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={value}
        aria-valuetext={shown}
        className="relative h-6 flex-1 cursor-pointer touch-none outline-none"
        onClick={(event) => event.currentTarget.focus()}
        onPointerDown={(event) => {
          event.currentTarget.setPointerCapture(event.pointerId);
          fromPointer(event);
        }}
        onPointerMove={(event) => {
          if (event.currentTarget.hasPointerCapture(event.pointerId)) fromPointer(event);
        }}
        onKeyDown={onKeyDown}
      >
        <div className="absolute top-1/2 right-0 left-0 h-1.5 -translate-y-1/2 rounded-full bg-sunken" />
        <div
          className="absolute top-1/2 left-0 h-1.5 -translate-y-1/2 rounded-full bg-accent"
          style={{ width: `${share * 100}%` }}
        />
        <div
          className="absolute top-1/2 size-4 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-accent bg-raised shadow"
          style={{ left: `${share * 100}%` }}
        />
      </div>
      <span className="w-14 shrink-0 text-right text-sm tabular-nums">{shown}</span>
    </div>
  );
}
