// "本周一个亿" and "制造台推荐": this week's big sellers and the best crafting stations.
import { ExternalLink } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';

import { Button } from '../../components/Button';
import { Segmented } from '../../components/Segmented';
import { useStore } from '../../lib/store';
import { settings } from '../../site/config';
import { openWebAddress } from '../../system';
import { notify } from '../../lib/notices';
import { formatThousands } from './format';
import { crafting, weeklyFair, type Station } from './homeData';
import { MarketPicture } from './MarketPicture';

const COIN_ICON = `${settings.picBase}/icons/coin.webp`;

function openSitePage(path: string) {
  openWebAddress(settings.siteBase + path).catch((error: Error) => notify('error', error.message || '无法打开浏览器'));
}

function Placeholders({ count }: { count: number }) {
  return (
    <ul className="mt-4 space-y-3" aria-busy="true">
      {Array.from({ length: count }, (_, index) => (
        <li key={index} className="h-12 animate-pulse rounded-lg bg-sunken" />
      ))}
    </ul>
  );
}

function MarketCard({
  title,
  aside,
  children,
  link,
  onLink,
}: {
  title: string;
  aside?: ReactNode;
  children: ReactNode;
  link: string;
  onLink: () => void;
}) {
  return (
    <section className="flex flex-col rounded-2xl border border-line bg-raised p-5">
      <header className="flex items-center justify-between gap-3">
        <h2 className="text-[15px] font-semibold">{title}</h2>
        {aside}
      </header>
      <div className="flex-1">{children}</div>
      <Button tone="quiet" className="mt-3 self-start px-2" onClick={onLink}>
        {link}
        <ExternalLink size={14} aria-hidden />
      </Button>
    </section>
  );
}

function Price({ value, suffix = '' }: { value: number; suffix?: string }) {
  return (
    <span className="flex items-center gap-1 text-sm font-semibold tabular-nums text-accent">
      <img src={COIN_ICON} alt="哈夫币" className="size-4" />
      {formatThousands(value)}
      {suffix}
    </span>
  );
}

const Empty = () => <p className="mt-4 text-sm text-muted">暂无数据</p>;

export function WeeklyFairCard() {
  const { data, loading } = useStore(weeklyFair.store);
  useEffect(() => void weeklyFair.refresh(), []);
  return (
    <MarketCard
      title="本周一个亿"
      aside={data?.timeRange ? <span className="text-xs text-muted">{data.timeRange}</span> : undefined}
      link="查看兑换详情"
      onLink={() => openSitePage('/chi/jishi')}
    >
      {!data && loading ? (
        <Placeholders count={3} />
      ) : !data?.items.length ? (
        <Empty />
      ) : (
        <ul className="mt-4 space-y-3">
          {data.items.map((item) => (
            <li key={item.objectID} className="flex items-center gap-3">
              <MarketPicture src={item.pic} fallback={item.prePic} grade={item.grade} />
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-medium">{item.objectName}</span>
                <span className="block truncate text-xs text-muted">{item.type}</span>
              </span>
              <Price value={item.price} />
            </li>
          ))}
        </ul>
      )}
    </MarketCard>
  );
}

const CRAFTING_VIEWS = [
  { value: 'byProfit', label: '总利润' },
  { value: 'byProfitPerHour', label: '小时利润' },
] as const;

function StationRow({ station, hourly }: { station: Station; hourly: boolean }) {
  return (
    <li className="flex items-center gap-3">
      <MarketPicture src={station.imageUrl} grade={station.grade} />
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm font-medium">{station.gameName}</span>
        <span className="block truncate text-xs text-muted">{station.placeName}</span>
      </span>
      <Price value={hourly ? station.profitPerHour : station.profit} suffix={hourly ? '/h' : ''} />
    </li>
  );
}

export function CraftingCard() {
  const { data, loading } = useStore(crafting.store);
  const [view, setView] = useState<(typeof CRAFTING_VIEWS)[number]['value']>('byProfit');
  useEffect(() => void crafting.refresh(), []);
  const rows = data?.[view] ?? [];
  const toggles = <Segmented label="制造台推荐" options={CRAFTING_VIEWS} value={view} onChange={setView} />;
  return (
    <MarketCard title="制造台推荐" aside={toggles} link="查看详细排名" onLink={() => openSitePage('/chi/profitRank')}>
      {!data && loading ? (
        <Placeholders count={4} />
      ) : rows.length === 0 ? (
        <Empty />
      ) : (
        <ul className="mt-4 space-y-3">
          {rows.map((station) => (
            <StationRow key={station.key} station={station} hourly={view === 'byProfitPerHour'} />
          ))}
        </ul>
      )}
    </MarketCard>
  );
}
