// Like and favourite: the change shows at once and is undone when the site does not confirm it.
import { isObject } from '../../site/envelope';
import type { SiteResponse } from '../../site/site';

export interface Toggled {
  on: boolean;
  count: number;
}

export interface SocialKind {
  path: string;
  stateKey: 'liked' | 'favorited';
  countKey: 'likeCount' | 'favoriteCount';
  loginWarning: string;
}

export const LIKE: SocialKind = {
  path: '/api/harmonica/like',
  stateKey: 'liked',
  countKey: 'likeCount',
  loginWarning: '请先登录后再点赞',
};

export const FAVORITE: SocialKind = {
  path: '/api/harmonica/favorite',
  stateKey: 'favorited',
  countKey: 'favoriteCount',
  loginWarning: '请先登录后再收藏',
};

export interface SocialPort {
  signedIn(): boolean;
  post(path: string, body: unknown): Promise<SiteResponse<unknown>>;
  warn(text: string): void;
}

/**
 * One toggle control per kind: a press while the same song's press is pending is ignored.
 * `show` receives the optimistic state, then either the site's state or the old one again.
 */
export function createSocialToggle(kind: SocialKind, port: SocialPort) {
  const pending = new Set<string>();
  return async function press(songId: string, before: Toggled, show: (state: Toggled) => void): Promise<void> {
    if (pending.has(songId)) return;
    if (!port.signedIn()) {
      port.warn(kind.loginWarning);
      return;
    }
    const flipped = { on: !before.on, count: Math.max(0, before.count + (before.on ? -1 : 1)) };
    pending.add(songId);
    show(flipped);
    try {
      const answer = await port.post(kind.path, { songId });
      const json = isObject(answer.json) ? answer.json : {};
      const state = json[kind.stateKey];
      if (answer.status === 401) {
        show(before);
        port.warn(kind.loginWarning);
      } else if (answer.status === 403) {
        show(before);
        port.warn('你的社交功能已被限制');
      } else if (!answer.ok || typeof state !== 'boolean') {
        show(before);
      } else {
        const count = json[kind.countKey];
        show({ on: state, count: typeof count === 'number' ? count : flipped.count });
      }
    } catch {
      show(before);
    } finally {
      pending.delete(songId);
    }
  };
}
