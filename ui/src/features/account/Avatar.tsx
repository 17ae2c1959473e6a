import { UserRound } from 'lucide-react';
import { useState } from 'react';

import { settings } from '../../site/config';

// "/x" is a path on the site; "//x" lacks only its scheme.
export function avatarUrl(avatar: string | undefined): string {
  const value = (avatar ?? '').trim();
  if (value.startsWith('//')) return `https:${value}`;
  if (value.startsWith('/')) return `${settings.siteBase}${value}`;
  return value;
}

export function Avatar({ avatar, size }: { avatar?: string; size: number }) {
  const [failed, setFailed] = useState(false);
  const url = avatarUrl(avatar);
  const box = { width: size, height: size };
  if (!url || failed) {
    return (
      <span style={box} className="grid shrink-0 place-items-center rounded-full border border-line bg-sunken text-faint">
        <UserRound size={Math.round(size * 0.55)} aria-hidden />
      </span>
    );
  }
  return <img src={url} alt="" style={box} className="shrink-0 rounded-full object-cover" referrerPolicy="no-referrer" onError={() => setFailed(true)} draggable={false} />;
}
