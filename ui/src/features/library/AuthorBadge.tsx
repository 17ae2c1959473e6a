import { useState } from 'react';

import { avatarUrl } from '../../account/Avatar';

/** An avatar, or the name's first character ("?" without a name) when there is none. */
export function Initial({ name, avatar, size = 20 }: { name: string; avatar?: string; size?: number }) {
  const [failed, setFailed] = useState(false);
  const url = avatarUrl(avatar);
  const box = { width: size, height: size };
  if (url && !failed) {
    return (
      <img
        src={url}
        alt=""
        style={box}
        className="shrink-0 rounded-full object-cover"
        referrerPolicy="no-referrer"
        onError={() => setFailed(true)}
        draggable={false}
      />
    );
  }
  return (
    <span
      style={{ ...box, fontSize: Math.round(size * 0.5) }}
      className="grid shrink-0 place-items-center rounded-full bg-accent-soft font-medium text-accent"
    >
      {Array.from(name.trim())[0] ?? '?'}
    </span>
  );
}
