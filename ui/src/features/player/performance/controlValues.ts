// Values of the panel's own controls: the pointer sliders and the bass pitch spin.
import { noteName } from '../../../core/pitch';

/** The slider value nearest to `raw`: whole steps from `min`, six decimals, within the range. */
export function sliderValue(raw: number, min: number, max: number, step: number): number {
  const stepped = min + Math.round((raw - min) / step) * step;
  return Math.min(max, Math.max(min, Math.round(stepped * 1e6) / 1e6));
}

/** The bass pitch as the spin shows it: moved by the transposition, 0 for none. */
export function shownBass(stored: number, transpose: number): number {
  return stored <= 0 ? 0 : Math.min(127, Math.max(1, stored + transpose));
}

/** A value edited in the spin as it is stored. */
export function storedBass(shown: number, transpose: number): number {
  return shown <= 0 ? 0 : Math.min(127, Math.max(1, Math.round(shown) - transpose));
}

export function bassLabel(shown: number): string {
  return shown <= 0 ? '关' : noteName(shown);
}
