import { CircleAlert, CircleCheck, TriangleAlert } from 'lucide-react';

import { useStore } from '../lib/store';
import { noticeStore, type NoticeKind } from '../lib/notices';

const ICONS: Record<NoticeKind, typeof CircleCheck> = {
  success: CircleCheck,
  error: CircleAlert,
  warning: TriangleAlert,
};

const TONES: Record<NoticeKind, string> = {
  success: 'text-ok',
  error: 'text-danger',
  warning: 'text-warn',
};

export function Notices() {
  const notices = useStore(noticeStore);
  return (
    <div
      className="pointer-events-none fixed inset-x-0 top-12 z-50 flex flex-col items-center gap-2"
      aria-live="polite"
    >
      {notices.map((notice) => {
        const Icon = ICONS[notice.kind];
        return (
          <div
            key={notice.id}
            role={notice.kind === 'error' ? 'alert' : 'status'}
            data-kind={notice.kind}
            className="notice-in flex max-w-[28rem] items-center gap-2 rounded-xl border border-line bg-raised px-4 py-2 text-sm text-ink shadow-lg"
          >
            <Icon size={16} className={`shrink-0 ${TONES[notice.kind]}`} aria-hidden />
            <span>{notice.text}</span>
          </div>
        );
      })}
    </div>
  );
}
