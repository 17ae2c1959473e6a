// An item picture with its quality mark; a failed picture falls back once to the smaller one.
import { useState } from 'react';

import { qualityColour } from './format';

export function MarketPicture({ src, fallback, grade }: { src: string; fallback?: string; grade: number }) {
  const [current, setCurrent] = useState(src);
  return (
    <span className="relative grid size-12 shrink-0 place-items-center overflow-hidden rounded-lg bg-sunken">
      {current && (
        <img
          src={current}
          alt=""
          loading="lazy"
          className="size-full object-contain"
          onError={() => fallback && current !== fallback && setCurrent(fallback)}
        />
      )}
      <span
        className="absolute inset-x-0 bottom-0 h-1"
        style={{ backgroundColor: qualityColour(grade) }}
        title={`品质等级: ${grade}`}
      />
    </span>
  );
}
