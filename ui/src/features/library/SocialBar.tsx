import { Heart, MessageCircle, Play, Star, type LucideIcon } from 'lucide-react';

import { formatCount } from './format';

function Counter({
  icon: Icon,
  label,
  count,
  active,
  onClick,
}: {
  icon: LucideIcon;
  label: string;
  count: number;
  active?: boolean;
  onClick?: () => void;
}) {
  const look = `inline-flex h-7 items-center gap-1 rounded-md px-2 text-xs transition-colors ${active ? 'text-accent' : 'text-muted'}`;
  const content = (
    <>
      <Icon size={14} aria-hidden fill={active ? 'currentColor' : 'none'} />
      <span className="sr-only">{label}</span>
      <span>{formatCount(count)}</span>
    </>
  );
  if (!onClick) {
    return (
      <span className={look} title={label}>
        {content}
      </span>
    );
  }
  return (
    <button
      type="button"
      title={label}
      aria-pressed={active}
      onClick={onClick}
      className={`${look} hover:bg-sunken hover:text-ink`}
    >
      {content}
    </button>
  );
}

export interface SocialBarProps {
  liked: boolean;
  likeCount: number;
  favorited: boolean;
  favoriteCount: number;
  commentCount: number;
  useCount: number;
  onLike: () => void;
  onFavorite: () => void;
  onComments: () => void;
}

/** "点赞", "收藏", "评论" and "使用" with their counts. */
export function SocialBar(props: SocialBarProps) {
  return (
    <div className="flex flex-wrap items-center gap-0.5">
      <Counter icon={Heart} label="点赞" count={props.likeCount} active={props.liked} onClick={props.onLike} />
      <Counter
        icon={Star}
        label="收藏"
        count={props.favoriteCount}
        active={props.favorited}
        onClick={props.onFavorite}
      />
      <Counter icon={MessageCircle} label="评论" count={props.commentCount} onClick={props.onComments} />
      <Counter icon={Play} label="使用" count={props.useCount} />
    </div>
  );
}
