import { PageHeading } from '../components/Card';
import { PasswordCards } from '../features/dailyPasswords/PasswordCards';
import { CraftingCard, WeeklyFairCard } from '../features/homeCards/MarketCards';

export function HomePage() {
  return (
    <div className="space-y-6">
      <PageHeading title="首页" line="今日地图密码与本周行情" />
      <PasswordCards />
      <div className="grid grid-cols-2 gap-4">
        <WeeklyFairCard />
        <CraftingCard />
      </div>
    </div>
  );
}
