import { describe, expect, it } from 'vitest';

import { normalisePrefs } from '../../lib/songPrefs';
import { addTags, checkCover, MAX_COVER_BYTES, uploadAccepted, uploadBassFilter, uploadFields } from './uploadRules';

describe('cover checks', () => {
  it.each([
    [{ name: 'photo.PNG', type: '', size: 10 }, { mime: 'image/png' }],
    [{ name: 'a.webp', type: '', size: 10 }, { mime: 'image/webp' }],
    [{ name: 'a.JPEG', type: '', size: 10 }, { mime: 'image/jpeg' }],
    [{ name: 'cover', type: 'image/webp', size: 10 }, { mime: 'image/webp' }],
    [{ name: 'x.png', type: 'image/jpeg', size: MAX_COVER_BYTES }, { mime: 'image/jpeg' }],
    [{ name: 'x.gif', type: 'image/gif', size: 10 }, { error: '封面请使用 JPEG、PNG 或 WebP' }],
    [{ name: 'x.png', type: 'image/png', size: MAX_COVER_BYTES + 1 }, { error: '封面不能超过 5MB' }],
  ])('%j gives %j', (cover, result) => expect(checkCover(cover)).toEqual(result));
});

describe('tags', () => {
  it.each([
    [[], ' 民谣 ', ['民谣'], undefined],
    [['民谣'], '民谣', ['民谣'], undefined],
    [[], '   ', [], undefined],
    [[], 'a,b, a ,', ['a', 'b'], undefined],
    [[], '😀'.repeat(25), ['😀'.repeat(20)], undefined],
    [['1', '2', '3', '4', '5', '6', '7', '8'], 'nine', ['1', '2', '3', '4', '5', '6', '7', '8'], '最多 8 个标签'],
    [['1', '2', '3', '4', '5', '6', '7'], 'x,y', ['1', '2', '3', '4', '5', '6', '7', 'x'], '最多 8 个标签'],
  ])('%j + %j gives %j', (tags, text, next, error) =>
    expect(addTags(tags, text)).toEqual(error ? { tags: next, error } : { tags: next }),
  );
});

describe('upload form and answer', () => {
  it('trims and cuts the fields and leaves out the empty ones', () => {
    expect(uploadFields(`  ${'t'.repeat(90)} `, '   ', [])).toEqual([{ name: 'title', value: 't'.repeat(80) }]);
    expect(uploadFields('曲', ` ${'简'.repeat(510)}`, ['a', 'b'])).toEqual([
      { name: 'title', value: '曲' },
      { name: 'description', value: '简'.repeat(500) },
      { name: 'tags', value: 'a,b' },
    ]);
  });

  it.each([
    [200, { success: true }, true],
    [200, { success: false, uploadId: 'u1' }, true],
    [200, { success: false, data: { uploadId: 'u1' } }, true],
    [200, { success: false, message: 'no' }, false],
    [413, { success: true, uploadId: 'u1' }, false],
  ])('status %s with %j is accepted: %s', (status, json, accepted) =>
    expect(uploadAccepted(status, json)).toBe(accepted),
  );
});

describe('bass filter of the upload', () => {
  it.each([
    [{ bassFilterEnabled: true, bassFilterBelow: 48 }, 48],
    [{ bassFilterEnabled: false, bassFilterBelow: 48 }, null],
    [{ bassFilterEnabled: true, bassFilterBelow: 0 }, null],
  ])('%j gives %s', (saved, below) => expect(uploadBassFilter(normalisePrefs(saved))).toBe(below));
});
