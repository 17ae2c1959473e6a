// The two market cards of the home page: anonymous main-site calls read into plain rows.
import { isObject, isOk } from '../../site/envelope';
import { siteErrorText } from '../../site/errors';
import { siteRequest } from '../../site/site';
import { createCardLoader } from './cardLoader';

export interface FairItem {
  objectID: string;
  objectName: string;
  pic: string;
  prePic: string;
  grade: number;
  type: string;
  price: number;
}

export interface WeeklyFair {
  items: FairItem[];
  timeRange: string;
}

export interface Station {
  key: string;
  imageUrl: string;
  gameName: string;
  grade: number;
  placeName: string;
  profit: number;
  profitPerHour: number;
}

export interface Crafting {
  byProfit: Station[];
  byProfitPerHour: Station[];
}

const text = (value: unknown) => (typeof value === 'string' ? value : value == null ? '' : String(value));
const rowsOf = (value: unknown) => (Array.isArray(value) ? value.filter(isObject) : []);

async function anonymousData(path: string): Promise<Record<string, unknown>> {
  const answer = await siteRequest<Record<string, unknown>>('GET', path, undefined, { anonymous: true });
  if (!isOk(answer.status, answer.json) || !isObject(answer.json?.data)) {
    throw new Error(siteErrorText(answer.json, `HTTP ${answer.status}`));
  }
  return answer.json.data;
}

export function readWeeklyFair(data: Record<string, unknown>): WeeklyFair {
  return {
    timeRange: text(data.timeRange),
    items: rowsOf(data.items).map((item) => ({
      objectID: text(item.objectID),
      objectName: text(item.objectName),
      pic: text(item.pic),
      prePic: text(item.prePic),
      grade: Number(item.grade),
      type: text(item.type),
      price: Number(item.price),
    })),
  };
}

function readStation(row: Record<string, unknown>): Station {
  return {
    key: `${text(row.stationKey)}:${text(row.objectId)}`,
    imageUrl: text(row.imageUrl),
    gameName: text(row.gameName),
    grade: Number(row.grade),
    placeName: text(row.placeName),
    profit: Number(row.profit),
    profitPerHour: Number(row.profitPerHour),
  };
}

export function readCrafting(data: Record<string, unknown>): Crafting {
  return {
    byProfit: rowsOf(data.byProfit).map(readStation),
    byProfitPerHour: rowsOf(data.byProfitPerHour).map(readStation),
  };
}

export const weeklyFair = createCardLoader(
  async () => readWeeklyFair(await anonymousData('/api/home/weekly-fair')),
  '获取本周一个亿失败:',
);

export const crafting = createCardLoader(
  async () => readCrafting(await anonymousData('/api/home/profit-recommend')),
  '获取制造台推荐失败:',
);
