// The main window's pages in navigation order. "search" has no navigation entry and is
// reachable only by id; the developer pages are offered to the developer account alone.
import { FlaskConical, House, Music, Settings, Trophy, Wrench, type LucideIcon } from 'lucide-react';

export type PageId = 'home' | 'achievement' | 'autoplay' | 'tools' | 'account-test' | 'settings' | 'search';

export interface PageEntry {
  id: PageId;
  label: string;
  icon: LucideIcon;
  developerOnly: boolean;
}

export const NAVIGATION: readonly PageEntry[] = [
  { id: 'home', label: '首页', icon: House, developerOnly: false },
  { id: 'achievement', label: '战绩查询', icon: Trophy, developerOnly: false },
  { id: 'autoplay', label: '自动演奏', icon: Music, developerOnly: false },
  { id: 'tools', label: '小工具', icon: Wrench, developerOnly: true },
  { id: 'account-test', label: '接口测试', icon: FlaskConical, developerOnly: true },
  { id: 'settings', label: '设置', icon: Settings, developerOnly: false },
];

const ALL_IDS: readonly string[] = [...NAVIGATION.map((page) => page.id), 'search'];

// A page id that matches no page shows the home page.
export function pageOrHome(id: string): PageId {
  return ALL_IDS.includes(id) ? (id as PageId) : 'home';
}

export function isDeveloperPage(id: PageId): boolean {
  return NAVIGATION.some((page) => page.id === id && page.developerOnly);
}

export function visiblePages(developer: boolean): readonly PageEntry[] {
  return NAVIGATION.filter((page) => developer || !page.developerOnly);
}
