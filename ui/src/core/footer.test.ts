import { describe, expect, it } from 'vitest';

import { type FooterFacts, footerText, saveButtonText, savedTimeText } from './footer';

const now = new Date(2026, 11, 15, 14, 30).getTime();
const base: FooterFacts = {
  noteCount: 12,
  selectedCount: 0,
  title: '',
  isSaving: false,
  isChanged: false,
  isStored: false,
  savedAtMs: null,
};

describe('footer', () => {
  it.each([
    ['a new score', {}, '12 个音符 · 未命名 · 未保存'],
    ['a selection and a title', { selectedCount: 3, title: '  小星星 ' }, '12 个音符 · 已选 3 · 小星星 · 未保存'],
    ['saving', { isSaving: true, isChanged: true }, '12 个音符 · 未命名 · 正在保存'],
    ['stored without a time', { isStored: true }, '12 个音符 · 未命名 · 已保存'],
    [
      'stored today',
      { isStored: true, savedAtMs: new Date(2026, 11, 15, 9, 5).getTime() },
      '12 个音符 · 未命名 · 上次保存 9:05',
    ],
    [
      'stored earlier',
      { isStored: true, savedAtMs: new Date(2026, 2, 4, 23, 59).getTime() },
      '12 个音符 · 未命名 · 上次保存 3月4日 23:59',
    ],
    ['stored then changed', { isStored: true, isChanged: true, savedAtMs: now }, '12 个音符 · 未命名 · 未保存'],
  ])('%s', (_, facts, expected) => {
    expect(footerText({ ...base, ...facts }, now)).toBe(expected);
  });

  it('tells a save of yesterday by its date', () => {
    expect(savedTimeText(new Date(2026, 11, 14, 14, 30).getTime(), now)).toBe('12月14日 14:30');
  });

  it.each([
    [{ isSaving: true, isChanged: false, isStored: true }, '保存中…'],
    [{ isSaving: false, isChanged: false, isStored: true }, '已保存'],
    [{ isSaving: false, isChanged: true, isStored: true }, '保存'],
    [{ isSaving: false, isChanged: false, isStored: false }, '保存'],
  ])('the save button reads %j', (facts, expected) => {
    expect(saveButtonText(facts)).toBe(expected);
  });
});
