import type { ButtonHTMLAttributes } from 'react';

type Tone = 'primary' | 'plain' | 'quiet';

const TONES: Record<Tone, string> = {
  primary: 'bg-accent text-accent-ink hover:brightness-105 disabled:opacity-60',
  plain: 'border border-line bg-raised text-ink hover:bg-sunken disabled:opacity-60',
  quiet: 'text-muted hover:bg-sunken hover:text-ink disabled:opacity-60',
};

export function Button({
  tone = 'plain',
  className = '',
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { tone?: Tone }) {
  return (
    <button
      type="button"
      className={`inline-flex h-9 items-center justify-center gap-2 rounded-lg px-4 text-sm font-medium transition-colors ${TONES[tone]} ${className}`}
      {...rest}
    />
  );
}
