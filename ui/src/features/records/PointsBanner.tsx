// The points banner of "战绩查询"; a press opens the profile page where points are earned.
import { Coins } from 'lucide-react';

import { useStore } from '../../lib/store';
import { settings } from '../../site/config';
import { openWebAddress } from '../../system';
import { notify } from '../../lib/notices';
import { bannerText, pointsStore } from './points';

export function PointsBanner() {
  const text = bannerText(useStore(pointsStore));
  const openProfile = () =>
    openWebAddress(`${settings.siteBase}/auth/settings/profile`).catch((error: Error) =>
      notify('error', error.message || '无法打开浏览器'),
    );
  return (
    <button
      type="button"
      onClick={openProfile}
      className="flex w-full items-center gap-3 rounded-2xl border border-line bg-raised px-5 py-3.5 text-left text-sm transition-colors hover:border-accent"
      data-testid="points-banner"
    >
      <Coins size={20} className="shrink-0 text-accent" aria-hidden />
      {text.kind === 'loading' && <span className="text-muted">余额加载中...</span>}
      {text.kind === 'signIn' && (
        <span>
          今日免费次数已用完，积分余额为 0，去<span className="font-medium text-accent underline">个人信息</span>
          页面签到领取
        </span>
      )}
      {text.kind === 'lines' && (
        <span>
          <span className="block font-medium">{text.lead}</span>
          <span className="block text-xs text-muted">{text.detail}</span>
        </span>
      )}
    </button>
  );
}
