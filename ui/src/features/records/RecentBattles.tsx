// "近期对局": the player's latest battles with the operator's picture.
import { useEffect, useState } from 'react';

import { isObject } from '../../site/envelope';
import { statText } from './numbers';
import { loadOperatorPictures } from './operators';
import type { Mode } from './ranks';
import { formatDateTime } from './time';

function outcome(mode: Mode, battle: Record<string, unknown>): string {
  const flag = mode === 1 ? battle.evacuated : battle.won;
  if (typeof flag !== 'boolean') return '—';
  if (mode === 1) return flag ? '撤离成功' : '撤离失败';
  return flag ? '胜利' : '失败';
}

function Figure({ label, value }: { label: string; value: unknown }) {
  return (
    <span className="w-16 text-right">
      <span className="block text-[11px] text-muted">{label}</span>
      <span className="block text-sm font-semibold tabular-nums">{statText(value)}</span>
    </span>
  );
}

function figures(mode: Mode, battle: Record<string, unknown>) {
  if (mode === 3) {
    return (
      <>
        <Figure label="KDA" value={battle.kda} />
        <Figure label="比分" value={battle.score} />
        <Figure label="评分" value={battle.rating} />
      </>
    );
  }
  const deaths = typeof battle.deaths === 'string' ? battle.deaths : battle.deaths == null ? '' : String(battle.deaths);
  return (
    <>
      <Figure label="击杀" value={battle.kills} />
      {mode === 2 ? (
        <Figure label="得分" value={battle.score} />
      ) : deaths !== '' ? (
        <Figure label="被杀" value={deaths} />
      ) : (
        <Figure label="收益" value={battle.earnings} />
      )}
    </>
  );
}

export function RecentBattles({ mode, battles }: { mode: Mode; battles: unknown }) {
  const rows = Array.isArray(battles) ? battles.filter(isObject) : [];
  const [pictures, setPictures] = useState<Record<string, string>>({});
  useEffect(() => {
    if (rows.length === 0) return;
    let live = true;
    void loadOperatorPictures().then((map) => live && setPictures(map));
    return () => {
      live = false;
    };
  }, [rows.length]);
  if (rows.length === 0) return null;
  return (
    <section className="rounded-2xl border border-line bg-raised p-5">
      <h3 className="text-[15px] font-semibold">近期对局</h3>
      {mode === 1 && <p className="mt-1 text-xs text-muted">特殊玩法（如咱俩练练、红薯窝）的识别可能不准确</p>}
      {mode === 3 && (
        <div className="mt-3 flex gap-3 text-[11px] text-muted">
          <span className="w-10">干员</span>
          <span className="flex-1">对局</span>
        </div>
      )}
      <ul className="mt-3 divide-y divide-line">
        {rows.map((battle, index) => {
          const hero = typeof battle.hero === 'string' ? battle.hero : '';
          const won = mode === 1 ? battle.evacuated : battle.won;
          const details = [battle.map_name, battle.difficulty, battle.mode_name, formatDateTime(battle.time)]
            .map((part) => (typeof part === 'string' ? part : ''))
            .filter(Boolean)
            .join(' ');
          return (
            <li key={index} className="flex items-center gap-3 py-2.5">
              <span className="size-10 shrink-0 overflow-hidden rounded-lg bg-sunken">
                {pictures[hero] && <img src={pictures[hero]} alt={hero} className="size-full object-cover" />}
              </span>
              <span className="min-w-0 flex-1">
                <span
                  className={`block text-sm font-semibold ${won === true ? 'text-ok' : won === false ? 'text-danger' : 'text-muted'}`}
                >
                  {outcome(mode, battle)}
                </span>
                <span className="block truncate text-xs text-muted">{details}</span>
              </span>
              {figures(mode, battle)}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
