// What the record view shows per mode: the radar's axes and the stat blocks with their sources.
import type { Mode } from './ranks';

export const RADAR_AXES: Record<Mode, ReadonlyArray<readonly [key: string, label: string]>> = {
  1: [
    ['combat', '战斗'],
    ['survival', '生存'],
    ['cooperation', '合作'],
    ['search', '搜索'],
    ['wealth', '财富'],
  ],
  2: [
    ['shooting', '射击'],
    ['survival', '生存'],
    ['cooperation', '合作'],
    ['objective', '目标'],
    ['vehicle', '载具'],
  ],
  3: [
    ['round_kills', '回合击杀'],
    ['avg_first_kills', '场均首次击败数'],
    ['round_damage', '回合伤害'],
    ['multi_kill_rate', '多杀率'],
    ['contribution_rate', '有效贡献率'],
  ],
};

/** A stat: its label and where it sits in the record ("part.key"). */
export type Stat = readonly [label: string, path: string];

const COMBAT: Stat[] = [
  ['击败干员', 'combat.heroes_defeated'],
  ['命中率', 'combat.accuracy'],
  ['精准击败率', 'combat.precision_kill_rate'],
];

export const STAT_BLOCKS: Record<Mode, Stat[][]> = {
  1: [
    [
      ['赚损比', 'economy.profit_loss_ratio'],
      ['带出价值', 'economy.total_extracted_value'],
      ['累计行动报酬', 'economy.total_mission_rewards'],
      ['累计破译曼德尔砖', 'economy.mandelbricks_decoded'],
    ],
    [['战损比', 'combat.kd_ratio'], ...COMBAT],
    [
      ['撤离率', 'season_data.evacuation_rate'],
      ['带出队友价值', 'cooperation.teammate_value_extracted'],
      ['救助队友', 'cooperation.teammates_rescued'],
      ['复活队友', 'cooperation.teammates_revived'],
    ],
  ],
  2: [
    [
      ['每分钟得分', 'season_data.score_per_minute'],
      ['胜率', 'season_data.win_rate'],
      ['占点数', 'season_data.capture_points'],
      ['救援数', 'season_data.rescues'],
    ],
    [['每分钟击败', 'combat.kills_per_minute'], ...COMBAT],
    [
      ['驾驶载具时长', 'vehicle.drive_time'],
      ['使用载具击败', 'vehicle.kills'],
      ['对载具造成伤害', 'vehicle.damage'],
      ['摧毁载具', 'vehicle.destroyed'],
    ],
  ],
  3: [
    [
      ['综合胜率', 'season_data.overall_win_rate'],
      ['MVP场次', 'season_data.mvp_matches'],
      ['MVP点赞数', 'season_data.mvp_likes'],
      ['场均评分', 'season_data.avg_score'],
    ],
    [['战损比', 'combat.kd_ratio'], ...COMBAT],
    [
      ['安放炸弹', 'bomb.planted'],
      ['拆除炸弹', 'bomb.defused'],
      ['累计守护炸弹击败', 'bomb.guard_kills'],
      ['累计阻止安放击败', 'bomb.deny_plant_kills'],
    ],
  ],
};

/** The value at "part.key" of a record, undefined when any step is missing. */
export function pick(record: Record<string, unknown>, path: string): unknown {
  return path
    .split('.')
    .reduce<unknown>(
      (value, key) =>
        typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[key] : undefined,
      record,
    );
}
