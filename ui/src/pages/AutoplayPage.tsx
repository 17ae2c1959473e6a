import { Music } from 'lucide-react';

import { PlaceholderPage } from './PlaceholderPage';

export default function AutoplayPage() {
  return <PlaceholderPage title="口琴曲谱" icon={Music} />;
}
