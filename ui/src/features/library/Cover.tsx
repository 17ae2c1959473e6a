import { useState } from 'react';

// A stable number from a song id, so a song keeps its placeholder colours.
function hashOf(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 16777619);
  return hash >>> 0;
}

/** The placeholder's colours: three radial gradients with hues from the song id. */
export function placeholderBackground(songId: string): string {
  const hash = hashOf(songId);
  const hue = (shift: number) => (((hash >>> shift) % 360) + 360) % 360;
  return [
    `radial-gradient(circle at 20% 25%, hsl(${hue(0)} 75% 62%) 0, transparent 60%)`,
    `radial-gradient(circle at 80% 30%, hsl(${hue(9)} 70% 55%) 0, transparent 55%)`,
    `radial-gradient(circle at 50% 90%, hsl(${hue(18)} 65% 45%) 0, transparent 65%)`,
    `hsl(${hue(4)} 40% 35%)`,
  ].join(', ');
}

/** The song's cover, loaded without a referrer; the colour placeholder with the row number otherwise. */
export function Cover({ songId, coverUrl, rowNumber }: { songId: string; coverUrl?: string; rowNumber: number }) {
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  const box = 'size-14 shrink-0 rounded-xl';
  if (coverUrl && failedUrl !== coverUrl) {
    return (
      <img
        src={coverUrl}
        alt=""
        loading="lazy"
        referrerPolicy="no-referrer"
        draggable={false}
        onError={() => setFailedUrl(coverUrl)}
        className={`${box} object-cover`}
      />
    );
  }
  return (
    <span
      className={`${box} grid place-items-center text-lg font-semibold text-white/90 [text-shadow:0_1px_2px_rgb(0_0_0/0.35)]`}
      style={{ background: placeholderBackground(songId) }}
      aria-hidden
    >
      {String(rowNumber).padStart(2, '0')}
    </span>
  );
}
