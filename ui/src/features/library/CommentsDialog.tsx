// The comments of one song in a modal layer: the list with replies, writing and deleting.
import { LoaderCircle, Trash2, X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';

import { Button } from '../../components/Button';
import { FIELD } from '../../components/field';
import { Modal } from '../../components/Modal';
import { errorText } from '../../lib/errorText';
import { cutCodePoints } from '../../logs/redact';
import { siteCall, type SiteCall } from '../../site/site';
import { useAccount } from '../../account/AccountContext';
import { notify } from '../../lib/notices';
import { Initial } from './AuthorBadge';
import {
  CommentFailure,
  deleteComment,
  fetchComments,
  MAX_COMMENT_CHARS,
  COMMENT_PAGE_SIZE,
  sendComment,
  withComment,
  type Comment,
} from './comments';
import { formatAge } from './format';
import type { Song } from '../../core/song';

function showFailure(error: unknown, fallback: string) {
  notify(error instanceof CommentFailure ? error.kind : 'error', errorText(error, fallback));
}

interface CommentLineProps {
  comment: Comment;
  ownId: string;
  onReply: (comment: Comment) => void;
  onDelete: (comment: Comment) => void;
}

function CommentLine({ comment, ownId, onReply, onDelete }: CommentLineProps) {
  const reviewing = comment.status !== 'active';
  return (
    <div className="flex gap-2.5 py-2" data-comment-id={comment.id}>
      <Initial name={comment.userNickname} avatar={comment.userAvatar} size={28} />
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-x-2 text-xs text-faint">
          <span className="font-medium text-muted">{comment.userNickname}</span>
          {comment.ipLocation && <span>{comment.ipLocation}</span>}
          <span>{formatAge(comment.createdAt, Date.now())}</span>
          {reviewing && <span className="rounded bg-sunken px-1 text-muted">审核中</span>}
        </div>
        <p className="mt-0.5 text-sm break-words whitespace-pre-wrap text-ink select-text">
          {comment.replyToNickname && <span className="text-muted">{`回复 ${comment.replyToNickname}：`}</span>}
          {comment.content}
        </p>
        <div className="mt-0.5 flex items-center gap-2">
          {!reviewing && (
            <button type="button" onClick={() => onReply(comment)} className="text-xs text-faint hover:text-accent">
              回复
            </button>
          )}
          {!reviewing && ownId !== '' && comment.userId === ownId && (
            <button
              type="button"
              title="删除评论"
              onClick={() => onDelete(comment)}
              className="text-faint hover:text-danger"
            >
              <Trash2 size={13} aria-hidden />
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

function DeleteConfirm({
  site,
  comment,
  onCancel,
  onDone,
}: {
  site: SiteCall;
  comment: Comment;
  onCancel: () => void;
  onDone: () => void;
}) {
  const [deleting, setDeleting] = useState(false);
  const confirm = async () => {
    if (deleting) return;
    setDeleting(true);
    try {
      await deleteComment(site, comment.id);
      onDone();
    } catch (error) {
      showFailure(error, '删除失败');
      setDeleting(false);
    }
  };
  return (
    <Modal open title="确认删除评论" onClose={() => !deleting && onCancel()}>
      <p className="mt-2 text-sm text-muted">
        {comment.parentId === null
          ? '删除此评论将同时删除其下所有回复，此操作无法撤销。'
          : '删除此回复将同时删除因此回复产生的后续回复，此操作无法撤销。'}
      </p>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={onCancel} disabled={deleting}>
          取消
        </Button>
        <Button tone="primary" className="bg-danger text-danger-ink" disabled={deleting} onClick={() => void confirm()}>
          {deleting ? '删除中...' : '确认删除'}
        </Button>
      </div>
    </Modal>
  );
}

interface CommentsDialogProps {
  song: Song;
  onClose: () => void;
  onCommentCount: (delta: number) => void;
  /** Where the comments are read and written: the main site, or a test's fake. */
  site?: SiteCall;
}

export function CommentsDialog({ song, onClose, onCommentCount, site = siteCall }: CommentsDialogProps) {
  const account = useAccount();
  const ownId = account.state.user?.ssid !== undefined ? String(account.state.user.ssid) : '';
  const [list, setList] = useState<Comment[]>([]);
  const [total, setTotal] = useState(0);
  const [pages, setPages] = useState(0);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [expanded, setExpanded] = useState<Record<string, Comment[]>>({});
  const [target, setTarget] = useState<Comment | null>(null);
  const [draft, setDraft] = useState('');
  const [sending, setSending] = useState(false);
  const [deleting, setDeleting] = useState<Comment | null>(null);
  // Answers of a load that a newer one replaced are dropped.
  const loadRound = useRef(0);

  const load = useCallback(
    async (page: number) => {
      const round = ++loadRound.current;
      setLoading(true);
      setError('');
      try {
        const answer = await fetchComments(site, song.songId, page);
        if (round !== loadRound.current) return;
        setList((current) =>
          page === 1
            ? answer.list
            : [...current, ...answer.list.filter((comment) => !current.some((shown) => shown.id === comment.id))],
        );
        setTotal(answer.total);
        setPages(page);
      } catch (reason) {
        if (round === loadRound.current) setError(errorText(reason, '评论加载失败'));
      } finally {
        if (round === loadRound.current) setLoading(false);
      }
    },
    [site, song.songId],
  );

  useEffect(() => {
    void load(1);
  }, [load]);

  const expand = async (parent: Comment) => {
    try {
      const answer = await fetchComments(site, song.songId, 1, parent.id);
      setExpanded((current) => ({ ...current, [parent.id]: answer.list }));
    } catch (reason) {
      notify('error', errorText(reason, '回复加载失败'));
    }
  };

  const send = async () => {
    const content = draft.trim();
    if (!content || sending) return;
    setSending(true);
    try {
      const comment = await sendComment(site, song.songId, content, target);
      setList((current) => withComment(current, comment));
      if (comment.parentId === null) {
        setTotal((current) => current + 1);
        onCommentCount(1);
      } else {
        const parentId = comment.parentId;
        setExpanded((current) =>
          current[parentId] ? { ...current, [parentId]: [...current[parentId], comment] } : current,
        );
      }
      setDraft('');
      setTarget(null);
    } catch (reason) {
      showFailure(reason, '评论发送失败');
    } finally {
      setSending(false);
    }
  };

  const afterDelete = (comment: Comment) => {
    setDeleting(null);
    if (comment.status === 'active') onCommentCount(-1);
    setExpanded({});
    void load(1);
  };

  const morePages = pages < Math.ceil(total / COMMENT_PAGE_SIZE);
  const line = (comment: Comment) => (
    <CommentLine key={comment.id} comment={comment} ownId={ownId} onReply={setTarget} onDelete={setDeleting} />
  );

  return (
    <Modal open title={total > 0 ? `评论 (${total})` : '评论'} onClose={onClose} width="w-[34rem]" closeOnBackdrop>
      <button
        type="button"
        title="关闭"
        onClick={onClose}
        className="absolute top-4 right-4 grid size-8 place-items-center rounded-lg text-muted hover:bg-sunken hover:text-ink"
      >
        <X size={16} aria-hidden />
      </button>
      <div className="mt-3 max-h-[50vh] min-h-32 overflow-y-auto pr-1">
        {loading && list.length === 0 && <p className="py-8 text-center text-sm text-muted">加载评论...</p>}
        {!loading && error && list.length === 0 && <p className="py-8 text-center text-sm text-danger">{error}</p>}
        {!loading && !error && list.length === 0 && (
          <p className="py-8 text-center text-sm text-muted">暂无评论，来发表第一条吧</p>
        )}
        {list.map((comment) => {
          const replies = expanded[comment.id] ?? comment.replies;
          return (
            <div key={comment.id} className="border-b border-line last:border-b-0">
              {line(comment)}
              {replies.length > 0 && <div className="ml-9 border-l border-line pl-3">{replies.map(line)}</div>}
              {comment.replyCount > replies.length && (
                <button
                  type="button"
                  onClick={() => void expand(comment)}
                  className="mb-2 ml-9 text-xs text-accent hover:underline"
                >
                  {`展开全部 ${comment.replyCount} 条回复`}
                </button>
              )}
            </div>
          );
        })}
        {list.length > 0 && error && <p className="py-2 text-center text-sm text-danger">{error}</p>}
        {list.length > 0 && morePages && (
          <button
            type="button"
            disabled={loading}
            onClick={() => void load(pages + 1)}
            className="flex w-full items-center justify-center gap-1.5 py-3 text-sm text-muted hover:text-ink"
          >
            {loading && <LoaderCircle size={14} className="animate-spin" aria-hidden />}
            {loading ? '加载中…' : '加载更多评论'}
          </button>
        )}
      </div>
      <div className="mt-3 border-t border-line pt-3">
        {target && (
          <div className="mb-2 flex items-center gap-2 text-xs text-muted">
            <span className="truncate">{`回复 ${target.userNickname}`}</span>
            <button
              type="button"
              title="取消回复"
              onClick={() => setTarget(null)}
              className="text-faint hover:text-ink"
            >
              <X size={12} aria-hidden />
            </button>
          </div>
        )}
        <textarea
          value={draft}
          rows={3}
          aria-label="评论内容"
          placeholder={target ? `回复 ${target.userNickname}...` : '写下你的评论...'}
          onChange={(event) => setDraft(cutCodePoints(event.target.value, MAX_COMMENT_CHARS))}
          onKeyDown={(event) => {
            // Enter starts a new line in the comment; Ctrl+Enter sends it.
            if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey) || event.nativeEvent.isComposing) return;
            event.preventDefault();
            void send();
          }}
          className={`${FIELD} w-full resize-none py-2`}
        />
        <div className="mt-2 flex items-center justify-between">
          <span className="flex gap-3 text-xs text-faint">
            <span>{`${Array.from(draft).length}/${MAX_COMMENT_CHARS}`}</span>
            <span>Ctrl+Enter 发送</span>
          </span>
          <Button tone="primary" disabled={sending || !draft.trim()} onClick={() => void send()}>
            {sending && <LoaderCircle size={14} className="animate-spin" aria-hidden />}
            发送
          </Button>
        </div>
      </div>
      {deleting && (
        <DeleteConfirm
          site={site}
          comment={deleting}
          onCancel={() => setDeleting(null)}
          onDone={() => afterDelete(deleting)}
        />
      )}
    </Modal>
  );
}
