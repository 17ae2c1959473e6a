import { Search } from 'lucide-react';

import { PlaceholderPage } from './PlaceholderPage';

export default function SearchPage() {
  return <PlaceholderPage title="搜索" line="搜索功能页面" icon={Search} />;
}
