import { AccountButton } from '../account/AccountButton';
import { useStore } from '../lib/store';
import { visiblePages } from './pages';
import { choosePage, pageStore } from './pageSwitch';

export function NavColumn({ developer }: { developer: boolean }) {
  const chosen = useStore(pageStore, (state) => state.chosen);
  return (
    <nav
      aria-label="导航"
      className="flex w-[4.5rem] shrink-0 flex-col items-center gap-1 border-r border-line bg-surface py-3"
    >
      {visiblePages(developer).map(({ id, label, icon: Icon }) => {
        const current = id === chosen;
        return (
          <button
            key={id}
            type="button"
            data-page={id}
            title={label}
            aria-current={current ? 'page' : undefined}
            onClick={() => choosePage(id)}
            className={`flex w-14 flex-col items-center gap-1 rounded-xl py-2 text-[11px] transition-colors ${
              current ? 'bg-accent-soft font-medium text-accent' : 'text-muted hover:bg-sunken hover:text-ink'
            }`}
          >
            <Icon size={19} strokeWidth={current ? 2.2 : 1.8} aria-hidden />
            <span className="leading-none">{label}</span>
          </button>
        );
      })}
      <div className="mt-auto">
        <AccountButton onOpenProfile={() => choosePage('settings')} />
      </div>
    </nav>
  );
}
