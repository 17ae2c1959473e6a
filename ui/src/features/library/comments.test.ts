import { describe, expect, it } from 'vitest';

import type { SiteCall, SiteResponse } from '../../site/site';
import { commentBody, deleteComment, readComment, sendComment, withComment, type Comment } from './comments';

const answer = (status: number, json: unknown): SiteResponse<unknown> => ({
  status,
  ok: status >= 200 && status < 300,
  json,
  text: '',
});
const comment = (id: string, parentId: string | null, extra: Partial<Comment> = {}): Comment => ({
  ...readComment({ id, user_id: `u${id}`, userNickname: `n${id}`, content: 'c', parentId, created_at: '' })!,
  ...extra,
});

describe('comments', () => {
  it('files a reply to a reply under its top-level comment and names the target', () => {
    expect(commentBody('s', 'hi', comment('7', '3'))).toEqual({
      songId: 's',
      content: 'hi',
      parentId: '3',
      replyToCommentId: '7',
      replyToUserId: 'u7',
      replyToNickname: 'n7',
    });
    expect(commentBody('s', 'hi', comment('3', null)).parentId).toBe('3');
    expect(commentBody('s', 'hi', null)).toMatchObject({ parentId: null, replyToCommentId: null });
  });

  it('puts a new comment first and appends a reply to its parent', () => {
    const list = [comment('1', null), comment('2', null, { replyCount: 5 })];
    expect(withComment(list, comment('9', null)).map((entry) => entry.id)).toEqual(['9', '1', '2']);
    const after = withComment(list, comment('8', '2'));
    expect(after[1].replies.map((entry) => entry.id)).toEqual(['8']);
    expect(after[1].replyCount).toBe(6);
  });

  it.each<[string, () => Promise<SiteResponse<unknown>>, string, string]>([
    ['401', async () => answer(401, { message: 'x' }), '请先登录后再评论', 'warning'],
    ['403 with its message', async () => answer(403, { message: '禁言中' }), '禁言中', 'warning'],
    ['403 without one', async () => answer(403, {}), '评论暂时不可用', 'warning'],
    ['no comment in the answer', async () => answer(200, { success: true }), '评论发送失败', 'error'],
    ['a network failure', () => Promise.reject(new Error('reset')), '网络异常，请稍后重试', 'error'],
  ])('sending fails on %s', async (_name, reply, text, kind) => {
    const site: SiteCall = () => reply();
    await expect(sendComment(site, 's', ' hi ', null)).rejects.toMatchObject({ message: text, kind });
  });

  it('sends the trimmed text and reads the new comment', async () => {
    const bodies: unknown[] = [];
    const site: SiteCall = async (_method, _path, body) => {
      bodies.push(body);
      return answer(200, {
        success: true,
        data: { id: 12, user_id: 'u', content: 'hi', parentId: null, status: 'pending' },
      });
    };
    const sent = await sendComment(site, 's', '  hi  ', null);
    expect(sent).toMatchObject({ id: '12', status: 'pending', replies: [], replyCount: 0 });
    expect(bodies[0]).toMatchObject({ content: 'hi' });
  });

  it.each<[string, () => Promise<SiteResponse<unknown>>, string]>([
    ['403', async () => answer(403, {}), '你的社交功能已被限制'],
    ['404 with its message', async () => answer(404, { message: '评论不存在' }), '评论不存在'],
    ['another status', async () => answer(500, {}), '删除失败'],
    ['a network failure', () => Promise.reject(new Error('reset')), '网络异常，请稍后重试'],
  ])('deleting fails on %s', async (_name, reply, text) => {
    await expect(deleteComment(() => reply(), '5')).rejects.toThrow(text);
  });
});
