// "游戏帧率" in the settings: how often the game reads its keys. Taken when the field is left or
// Enter is pressed; a bad value is named and changes nothing.
import { useState } from 'react';
import { FIELD } from '../../components/field';
import { useStore } from '../../lib/store';
import { frameRateStore, parseFrameRate, writeFrameRate } from './performance/frameRate';

export function FrameRateSetting() {
  const rate = useStore(frameRateStore);
  const [text, setText] = useState(rate === null ? '' : String(rate));
  const [error, setError] = useState('');

  function take() {
    const parsed = parseFrameRate(text);
    if ('error' in parsed) return setError(parsed.error);
    setError('');
    writeFrameRate(parsed.rate);
  }

  return (
    <section className="mt-5">
      <h3 className="text-sm font-semibold">游戏帧率</h3>
      <div className="mt-2 flex items-center justify-between gap-3">
        <label htmlFor="frame-rate" className="text-sm">
          每秒读取按键
        </label>
        <span className="flex items-center gap-2">
          <input
            id="frame-rate"
            inputMode="decimal"
            className={`${FIELD} h-8 w-20 text-right`}
            placeholder="默认"
            value={text}
            aria-invalid={error !== ''}
            onChange={(event) => setText(event.target.value)}
            onBlur={take}
            onKeyDown={(event) => {
              if (event.key === 'Enter') take();
            }}
          />
          <span className="text-sm text-muted">帧</span>
        </span>
      </div>
      <p className="mt-1 min-h-4 text-xs text-danger" role="status">
        {error}
      </p>
      <p className="text-xs text-faint">
        演奏按游戏的帧排布：和弦分帧按下、换区提前一帧、同键连按留出松开的一帧。留空按游戏的默认帧率，填 0 不按帧排布。
      </p>
    </section>
  );
}
