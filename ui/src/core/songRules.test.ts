import { describe, expect, it } from 'vitest';

import type { Song } from './song';
import { isVisible, statusLabel } from './songRules';

describe('what a row shows', () => {
  it.each<[string, Partial<Song>, boolean, string | null, boolean]>([
    ['a plain song', {}, true, null, false],
    ['approved', { reviewStatus: 'approved' }, true, null, false],
    ['under review', { reviewStatus: 'reviewing' }, false, '审核中', false],
    ['waiting for a person', { reviewStatus: 'manual_pending' }, false, '待人工审核', false],
    ['rejected', { reviewStatus: 'rejected' }, false, '未通过', true],
    ['revoked', { songStatus: 'revoked' }, false, '已下架', true],
    ['revoked by an admin', { songStatus: 'admin_revoked' }, false, '已下架', true],
    ['published', { songStatus: 'published' }, true, null, false],
    ['without an id', { songId: '' }, false, null, false],
  ])('%s', (_name, change, visible, label, warning) => {
    const song = { songId: 'a1', ...change } as Song;
    expect(isVisible(song)).toBe(visible);
    expect(statusLabel(song)?.text ?? null).toBe(label);
    expect(statusLabel(song)?.warning ?? false).toBe(warning);
  });
});
