import { describe, expect, it } from 'vitest';

import type { SiteResponse } from '../../site/site';
import { createSocialToggle, FAVORITE, LIKE, type Toggled } from './social';

const answer = (status: number, json: unknown): SiteResponse<unknown> => ({
  status,
  ok: status >= 200 && status < 300,
  json,
  text: '',
});

function harness(reply: () => Promise<SiteResponse<unknown>>, signedIn = true) {
  const shown: Toggled[] = [];
  const warnings: string[] = [];
  const posts: unknown[] = [];
  const press = createSocialToggle(LIKE, {
    signedIn: () => signedIn,
    post: (path, body) => {
      posts.push([path, body]);
      return reply();
    },
    warn: (text) => warnings.push(text),
  });
  return { press, shown, warnings, posts };
}

const before = { on: false, count: 7 };

describe('like and favourite', () => {
  it.each<[string, () => Promise<SiteResponse<unknown>>, Toggled, string[]]>([
    [
      'takes the site state',
      async () => answer(200, { success: true, liked: true, likeCount: 10 }),
      { on: true, count: 10 },
      [],
    ],
    ['keeps the shown count when none came', async () => answer(200, { liked: true }), { on: true, count: 8 }, []],
    [
      'undoes on 401 with the login warning',
      async () => answer(401, { error: 'invalid_token' }),
      before,
      ['请先登录后再点赞'],
    ],
    ['undoes on 403 as restricted', async () => answer(403, { message: 'no' }), before, ['你的社交功能已被限制']],
    ['undoes silently on another failure', async () => answer(500, { liked: true }), before, []],
    ['undoes silently without the state', async () => answer(200, { success: true }), before, []],
    ['undoes silently on a network failure', () => Promise.reject(new Error('down')), before, []],
  ])('%s', async (_name, reply, last, warnings) => {
    const run = harness(reply);
    await run.press('s1', before, (state) => run.shown.push(state));
    expect(run.shown[0]).toEqual({ on: true, count: 8 });
    expect(run.shown.at(-1)).toEqual(last);
    expect(run.warnings).toEqual(warnings);
    expect(run.posts).toEqual([['/api/harmonica/like', { songId: 's1' }]]);
  });

  it('asks for a login first and sends nothing', async () => {
    const run = harness(async () => answer(200, {}), false);
    await run.press('s1', before, (state) => run.shown.push(state));
    expect(run.warnings).toEqual(['请先登录后再点赞']);
    expect(run.posts).toEqual([]);
    expect(run.shown).toEqual([]);
  });

  it('ignores a press while the same song is pending and lowers the count when undoing a favourite', async () => {
    let release: (reply: SiteResponse<unknown>) => void = () => undefined;
    const shown: Toggled[] = [];
    const posts: string[] = [];
    const press = createSocialToggle(FAVORITE, {
      signedIn: () => true,
      post: (path) => {
        posts.push(path);
        return new Promise((resolve) => (release = resolve));
      },
      warn: () => undefined,
    });
    const first = press('s1', { on: true, count: 1 }, (state) => shown.push(state));
    await press('s1', { on: false, count: 0 }, (state) => shown.push(state));
    release(answer(200, { favorited: false, favoriteCount: 0 }));
    await first;
    expect(posts).toEqual(['/api/harmonica/favorite']);
    expect(shown).toEqual([
      { on: false, count: 0 },
      { on: false, count: 0 },
    ]);
  });
});
