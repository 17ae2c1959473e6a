// The comments of a song: reading them, sending one and deleting one, with the texts the
// dialog shows for each failure, and the list updates after a send.
import { isObject, isOk, isOkStatus } from '../../site/envelope';
import { commentErrorText } from '../../site/errors';
import type { SiteCall, SiteResponse } from '../../site/site';

export type CommentStatus = 'active' | 'pending' | 'manual_review';

export interface Comment {
  id: string;
  userId: string;
  userNickname: string;
  userAvatar?: string;
  ipLocation?: string;
  createdAt: string;
  status: CommentStatus;
  content: string;
  parentId: string | null;
  replyToNickname?: string;
  replies: Comment[];
  replyCount: number;
}

export const COMMENT_PAGE_SIZE = 10;
export const REPLY_PAGE_SIZE = 50;
export const MAX_COMMENT_CHARS = 500;
export const NETWORK_FAILED = '网络异常，请稍后重试';

/** A failure with how it is shown: a warning or an error notice. */
export class CommentFailure extends Error {
  constructor(
    message: string,
    readonly kind: 'warning' | 'error' = 'error',
  ) {
    super(message);
  }
}

const idText = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const text = (value: unknown) => (typeof value === 'string' ? value : undefined);

export function readComment(raw: unknown): Comment | null {
  if (!isObject(raw)) return null;
  const id = idText(raw.id);
  if (!id) return null;
  const status = raw.status === 'pending' || raw.status === 'manual_review' ? raw.status : 'active';
  const replies = Array.isArray(raw.replies)
    ? raw.replies.map(readComment).filter((reply): reply is Comment => reply !== null)
    : [];
  return {
    id,
    userId: idText(raw.user_id),
    userNickname: text(raw.userNickname) ?? '',
    userAvatar: text(raw.userAvatar),
    ipLocation: text(raw.ipLocation),
    createdAt: text(raw.created_at) ?? '',
    status,
    content: text(raw.content) ?? '',
    parentId: idText(raw.parentId) || null,
    replyToNickname: text(raw.replyToNickname),
    replies,
    replyCount: typeof raw.replyCount === 'number' ? raw.replyCount : replies.length,
  };
}

async function call(site: SiteCall, method: string, path: string, body?: unknown): Promise<SiteResponse<unknown>> {
  try {
    return await site(method, path, body);
  } catch {
    throw new CommentFailure(NETWORK_FAILED);
  }
}

/** One page of comments (or of a comment's replies with `parentId`). */
export async function fetchComments(
  site: SiteCall,
  songId: string,
  page: number,
  parentId?: string,
): Promise<{ list: Comment[]; total: number }> {
  const params = new URLSearchParams({ songId });
  if (parentId !== undefined) params.set('parentId', parentId);
  params.set('page', String(page));
  params.set('limit', String(parentId === undefined ? COMMENT_PAGE_SIZE : REPLY_PAGE_SIZE));
  const fallback = parentId === undefined ? '评论加载失败' : '回复加载失败';
  const answer = await call(site, 'GET', `/api/harmonica/comment?${params}`);
  const data = isObject(answer.json) ? answer.json.data : undefined;
  if (!isOk(answer.status, answer.json) || !isObject(data))
    throw new CommentFailure(commentErrorText(answer.json, fallback));
  const list = Array.isArray(data.list)
    ? data.list.map(readComment).filter((comment): comment is Comment => comment !== null)
    : [];
  return { list, total: typeof data.totalCount === 'number' ? data.totalCount : list.length };
}

/** The request body of a comment; a reply to a reply is filed under its top-level comment. */
export function commentBody(songId: string, content: string, target: Comment | null) {
  return {
    songId,
    content,
    parentId: target ? (target.parentId ?? target.id) : null,
    replyToCommentId: target?.id ?? null,
    replyToUserId: target?.userId ?? null,
    replyToNickname: target?.userNickname ?? null,
  };
}

/** Sends a comment; the text is trimmed and the caller skips empty ones. */
export async function sendComment(
  site: SiteCall,
  songId: string,
  content: string,
  target: Comment | null,
): Promise<Comment> {
  const answer = await call(site, 'POST', '/api/harmonica/comment', commentBody(songId, content.trim(), target));
  if (answer.status === 401) throw new CommentFailure('请先登录后再评论', 'warning');
  if (answer.status === 403) throw new CommentFailure(commentErrorText(answer.json, '评论暂时不可用'), 'warning');
  const comment = isOkStatus(answer.status) && isObject(answer.json) ? readComment(answer.json.data) : null;
  if (!comment) throw new CommentFailure(commentErrorText(answer.json, '评论发送失败'));
  return comment;
}

export async function deleteComment(site: SiteCall, commentId: string): Promise<void> {
  const answer = await call(site, 'DELETE', `/api/harmonica/comment/${encodeURIComponent(commentId)}`);
  if (answer.status === 403) throw new CommentFailure(commentErrorText(answer.json, '你的社交功能已被限制'));
  const refused = isObject(answer.json) && answer.json.success === false;
  if (!isOkStatus(answer.status) || refused) throw new CommentFailure(commentErrorText(answer.json, '删除失败'));
}

/** The list after a sent comment: a new top-level one first, a reply appended to its parent. */
export function withComment(list: readonly Comment[], comment: Comment): Comment[] {
  if (comment.parentId === null) return [comment, ...list];
  return list.map((entry) =>
    entry.id === comment.parentId
      ? { ...entry, replies: [...entry.replies, comment], replyCount: entry.replyCount + 1 }
      : entry,
  );
}
