import type { LucideIcon } from 'lucide-react';

import { PageHeading } from '../components/Card';

// A page whose content comes later: its heading over a quiet panel.
export function PlaceholderPage({ title, line, icon: Icon }: { title: string; line?: string; icon: LucideIcon }) {
  return (
    <div className="max-w-3xl">
      <PageHeading title={title} line={line} />
      <div className="flex h-64 flex-col items-center justify-center gap-3 rounded-2xl border border-line bg-raised">
        <span className="grid size-14 place-items-center rounded-2xl bg-accent-soft text-accent">
          <Icon size={26} strokeWidth={1.7} aria-hidden />
        </span>
        <span className="text-sm text-muted">即将上线</span>
      </div>
    </div>
  );
}
