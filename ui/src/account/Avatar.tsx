import { UserRound } from 'lucide-react';
import { useState } from 'react';

import { settings } from '../site/config';
import type { DeskUser } from './account';

// "/x" is a path on the site; "//x" lacks only its scheme; anything but a text is no picture.
export function avatarUrl(avatar: unknown): string {
  const value = typeof avatar === 'string' ? avatar.trim() : '';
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
      <span
        style={box}
        className="grid shrink-0 place-items-center rounded-full border border-line bg-sunken text-faint"
      >
        <UserRound size={Math.round(size * 0.55)} aria-hidden />
      </span>
    );
  }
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

export const displayName = (nickname: unknown) => (typeof nickname === 'string' && nickname) || 'Korrin用户';
export const displaySsid = (ssid: unknown) => (ssid !== undefined && ssid !== null && String(ssid)) || '--------';

// The avatar with the nickname and the user's number beside it, in two sizes.
export function Identity({ user, large = false }: { user: DeskUser; large?: boolean }) {
  return (
    <div className={`flex min-w-0 flex-1 items-center ${large ? 'gap-4' : 'gap-2.5'}`}>
      <Avatar avatar={user.avatar} size={large ? 52 : 32} />
      <div className="min-w-0">
        <div className={`truncate ${large ? 'text-base font-semibold' : 'text-sm font-medium'}`}>
          {displayName(user.nickname)}
        </div>
        <div className={`truncate text-muted ${large ? 'mt-0.5 text-sm' : 'text-xs'}`}>
          Korrin号: {displaySsid(user.ssid)}
        </div>
      </div>
    </div>
  );
}
