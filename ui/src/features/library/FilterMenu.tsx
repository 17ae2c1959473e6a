import { Check, ChevronDown } from 'lucide-react';
import { useId, useRef, type ReactNode } from 'react';

import type { Difficulty } from '../../core/song';
import { DIFFICULTIES, SORT_ORDERS, type SortOrder } from '../../core/songRules';

function Choice({ on, label, onClick }: { on: boolean; label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      role="menuitemcheckbox"
      aria-checked={on}
      onClick={onClick}
      className={`flex h-8 w-full items-center justify-between rounded-md px-2.5 text-left text-sm ${on ? 'text-accent' : 'text-ink'} hover:bg-sunken`}
    >
      {label}
      {on && <Check size={14} aria-hidden />}
    </button>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="py-1">
      <div className="px-2.5 pb-1 text-xs text-faint">{title}</div>
      {children}
    </div>
  );
}

/** A button that opens a popover menu below it, placed by hand from the button's box. */
function MenuButton({ label, children }: { label: string; children: ReactNode }) {
  const id = useId();
  const button = useRef<HTMLButtonElement>(null);
  const place = (event: React.SyntheticEvent<HTMLDivElement>) => {
    const box = button.current?.getBoundingClientRect();
    if (!box) return;
    event.currentTarget.style.top = `${box.bottom + 6}px`;
    event.currentTarget.style.left = `${box.left}px`;
  };
  return (
    <>
      <button
        ref={button}
        type="button"
        popoverTarget={id}
        className="inline-flex h-9 items-center gap-1.5 rounded-lg border border-line bg-raised px-3 text-sm text-ink hover:bg-sunken"
      >
        {label}
        <ChevronDown size={14} aria-hidden />
      </button>
      <div
        id={id}
        popover="auto"
        role="menu"
        onBeforeToggle={place}
        className="fixed inset-auto m-0 w-48 rounded-xl border border-line bg-raised p-1.5 text-ink shadow-xl"
      >
        {children}
      </div>
    </>
  );
}

function toggled(list: readonly Difficulty[], value: Difficulty): Difficulty[] {
  return list.includes(value) ? list.filter((entry) => entry !== value) : [...list, value];
}

/** "全部": the sort (one) and the difficulties (any). */
export function SortAndDifficultyMenu({
  sort,
  difficulties,
  onSort,
  onDifficulties,
}: {
  sort: SortOrder | null;
  difficulties: readonly Difficulty[];
  onSort: (sort: SortOrder) => void;
  onDifficulties: (difficulties: Difficulty[]) => void;
}) {
  const label = SORT_ORDERS.find((entry) => entry.value === sort)?.label ?? '筛选';
  return (
    <MenuButton label={label}>
      <Section title="排序">
        {SORT_ORDERS.map((entry) => (
          <Choice key={entry.value} on={sort === entry.value} label={entry.label} onClick={() => onSort(entry.value)} />
        ))}
      </Section>
      <Section title="难度 · 可多选">
        {DIFFICULTIES.map((entry) => (
          <Choice
            key={entry.value}
            on={difficulties.includes(entry.value)}
            label={entry.label}
            onClick={() => onDifficulties(toggled(difficulties, entry.value))}
          />
        ))}
      </Section>
    </MenuButton>
  );
}

/** "我的收藏": the difficulties, with "清除筛选" once any is chosen. */
export function DifficultyMenu({
  difficulties,
  onDifficulties,
}: {
  difficulties: readonly Difficulty[];
  onDifficulties: (difficulties: Difficulty[]) => void;
}) {
  return (
    <MenuButton label="难度">
      {DIFFICULTIES.map((entry) => (
        <Choice
          key={entry.value}
          on={difficulties.includes(entry.value)}
          label={entry.label}
          onClick={() => onDifficulties(toggled(difficulties, entry.value))}
        />
      ))}
      {difficulties.length > 0 && (
        <button
          type="button"
          onClick={() => onDifficulties([])}
          className="mt-1 flex h-8 w-full items-center rounded-md border-t border-line px-2.5 text-left text-sm text-muted hover:bg-sunken"
        >
          清除筛选
        </button>
      )}
    </MenuButton>
  );
}
