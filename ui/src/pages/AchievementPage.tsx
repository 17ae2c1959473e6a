import { Trophy } from 'lucide-react';

import { PlaceholderPage } from './PlaceholderPage';

export default function AchievementPage() {
  return <PlaceholderPage title="战绩查询" icon={Trophy} />;
}
