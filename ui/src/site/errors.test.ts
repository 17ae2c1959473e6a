import { describe, expect, it } from 'vitest';

import { commentErrorText, siteErrorText } from './errors';

const FALLBACK = '曲谱列表加载失败';

describe('siteErrorText', () => {
  it.each([
    [{ error: 'invalid_token', message: '别的' }, '登录已失效'],
    [{ message: '登录已失效' }, '登录已失效'],
    [{ message: 'm', error_description: 'd', error: 'e' }, 'm'],
    [{ message: '', error_description: 'd', error: 'e' }, 'd'],
    [{ error: 'e' }, 'e'],
    [{ success: false }, FALLBACK],
    [null, FALLBACK],
    [{ message: 42 }, FALLBACK],
  ])('%j → %j', (body, text) => {
    expect(siteErrorText(body, FALLBACK)).toBe(text);
  });
});

describe('commentErrorText', () => {
  it.each([
    [{ error: 'invalid_token', message: '登录已失效' }, '登录已失效'],
    [{ error: 'invalid_token' }, 'invalid_token'],
    [{ message: 'm', error_description: 'd', error: 'e' }, 'd'],
    [{ message: 'm', error: 'e' }, 'm'],
    [{}, '评论加载失败'],
  ])('%j → %j', (body, text) => {
    expect(commentErrorText(body, '评论加载失败')).toBe(text);
  });
});
