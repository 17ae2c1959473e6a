// A fetched game record: header, rank, radar, stat blocks and recent battles.
import { isObject } from '../../site/envelope';
import { avatarUrl } from '../../account/Avatar';
import { formatAsset, parseAsset, statText, sumAssets } from './numbers';
import { Radar } from './Radar';
import { modeLabel, rankIcon, rankOf, type Mode } from './ranks';
import { RecentBattles } from './RecentBattles';
import { pick, RADAR_AXES, STAT_BLOCKS } from './recordLayout';
import { formatDateTime } from './time';

const part = (record: Record<string, unknown>, key: string) => (isObject(record[key]) ? record[key] : {});

function Stat({ label, value }: { label: string; value: unknown }) {
  return (
    <div className="rounded-xl bg-sunken px-3 py-2.5">
      <div className="text-xs text-muted">{label}</div>
      <div className="mt-0.5 text-base font-semibold tabular-nums">{statText(value)}</div>
    </div>
  );
}

const KD_PARTS = [
  ['normal', '常规'],
  ['classified', '机密'],
  ['top_secret', '绝密'],
] as const;

/** The ratio of each map class, each named, so the three numbers are not read as one. */
function KdRatio({ value }: { value: unknown }) {
  if (!isObject(value)) return <Stat label="战损比" value={value} />;
  return (
    <div className="rounded-xl bg-sunken px-3 py-2.5">
      <div className="text-xs text-muted">战损比</div>
      <div className="mt-0.5 flex flex-wrap gap-x-2.5 text-sm font-semibold tabular-nums">
        {KD_PARTS.map(([key, name]) => (
          <span key={key} className="whitespace-nowrap">
            <span className="mr-0.5 text-xs font-normal text-muted">{name}</span>
            {statText(value[key])}
          </span>
        ))}
      </div>
    </div>
  );
}

function Header({ mode, record }: { mode: Mode; record: Record<string, unknown> }) {
  const meta = part(record, 'metadata');
  const economy = part(record, 'economy');
  const avatar = avatarUrl(meta.player_avatar);
  const name = typeof meta.player_name === 'string' && meta.player_name.trim() ? meta.player_name : '未知玩家';
  const updated = formatDateTime(meta.updated_at);
  return (
    <section className="flex items-center gap-4 rounded-2xl border border-line bg-raised p-5">
      <span className="size-16 shrink-0 overflow-hidden rounded-full bg-sunken">
        {avatar && <img src={avatar} alt="" className="size-full object-cover" />}
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex items-baseline gap-2">
          <span className="truncate text-lg font-semibold" data-testid="record-player">
            {name}
          </span>
          <span className="text-sm text-muted">Lv.{statText(meta.player_level)}</span>
          <span className="rounded-md bg-accent-soft px-2 py-0.5 text-xs text-accent">
            {typeof meta.mode_name === 'string' && meta.mode_name ? meta.mode_name : modeLabel(mode)}
          </span>
        </div>
        <div className="mt-1 text-xs text-muted">
          ID：{statText(meta.player_id)}
          {updated && ` · 更新于 ${updated}`}
        </div>
      </div>
      {mode === 1 && (
        <div className="grid grid-cols-3 gap-3 text-right">
          {[
            ['总资产', formatAsset(sumAssets(economy.liquid_assets, economy.fixed_assets))],
            ['流动资产', formatAsset(parseAsset(economy.liquid_assets))],
            ['固定资产', formatAsset(parseAsset(economy.fixed_assets))],
          ].map(([label, value]) => (
            <div key={label}>
              <div className="text-xs text-muted">{label}</div>
              <div className="text-base font-semibold tabular-nums">{value}</div>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}

export function RecordView({ mode, record }: { mode: Mode; record: Record<string, unknown> }) {
  const season = part(record, 'season_data');
  const score = typeof season.rank_score === 'number' ? season.rank_score : Number(season.rank_score);
  const hasScore =
    season.rank_score !== undefined && season.rank_score !== null && season.rank_score !== '' && Number.isFinite(score);
  const rank = hasScore ? rankOf(mode, score) : null;
  const hours = statText(season.playtime_hours);
  return (
    <div className="space-y-4" data-testid="record-view">
      <Header mode={mode} record={record} />
      <div className="grid grid-cols-[1fr_auto] gap-4">
        <section className="flex flex-col justify-center gap-4 rounded-2xl border border-line bg-raised p-5">
          <div className="flex items-center gap-4">
            <img src={rankIcon(mode, rank)} alt={rank ?? '未知段位'} className="size-16" />
            <div>
              <div className="text-lg font-semibold" data-testid="record-rank">
                {rank ?? '未上榜'}
              </div>
              <div className="text-sm text-muted">{hasScore ? `${score} 分` : '—'}</div>
            </div>
          </div>
          <div className="grid grid-cols-2 gap-3">
            <Stat label="战局数" value={season.total_matches} />
            <Stat label="游戏时长" value={hours === '—' ? hours : `${hours} 小时`} />
          </div>
        </section>
        <section className="grid place-items-center rounded-2xl border border-line bg-raised p-3">
          <Radar axes={RADAR_AXES[mode]} values={part(record, 'ability_radar')} />
        </section>
      </div>
      {STAT_BLOCKS[mode].map((block, index) => (
        <section key={index} className="grid grid-cols-4 gap-3 rounded-2xl border border-line bg-raised p-4">
          {block.map(([label, path]) =>
            path === 'combat.kd_ratio' ? (
              <KdRatio key={label} value={pick(record, path)} />
            ) : (
              <Stat key={label} label={label} value={pick(record, path)} />
            ),
          )}
        </section>
      ))}
      <RecentBattles mode={mode} battles={record.recent_battles} />
    </div>
  );
}
