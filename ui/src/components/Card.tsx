import type { ReactNode } from 'react';

export function Card({
  title,
  line,
  children,
  className = '',
}: {
  title?: string;
  line?: string;
  children?: ReactNode;
  className?: string;
}) {
  return (
    <section className={`rounded-2xl border border-line bg-raised p-5 ${className}`}>
      {title && <h2 className="text-[15px] font-semibold text-ink">{title}</h2>}
      {line && <p className="mt-1 text-sm text-muted">{line}</p>}
      {children}
    </section>
  );
}

export function PageHeading({ title, line }: { title: string; line?: string }) {
  return (
    <header className="mb-5">
      <h1 className="text-xl font-semibold tracking-tight text-ink">{title}</h1>
      {line && <p className="mt-1 text-sm text-muted">{line}</p>}
    </header>
  );
}
