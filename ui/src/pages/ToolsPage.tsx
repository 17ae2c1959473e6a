import { MessageCircle } from 'lucide-react';
import { useState } from 'react';

import { Card, PageHeading } from '../components/Card';
import { Segmented } from '../components/Segmented';
import { Switch } from '../components/Switch';
import { closeBubble, isBubbleOn, openBubble, storedSkin, switchBubble, type Skin } from '../lib/bubbleOps';
import { writeKey } from '../lib/storage';

const SKINS: Array<{ value: Skin; label: string }> = [
  { value: 'default', label: '默认' },
  { value: 'rainbow', label: '彩虹' },
];

export default function ToolsPage() {
  const [on, setOn] = useState(() => isBubbleOn('demo'));
  const [skin, setSkin] = useState<Skin>(() => storedSkin('demo'));

  const toggle = async (next: boolean) => {
    setOn(next);
    switchBubble('demo', next);
    try {
      await (next ? openBubble('demo', { skin }) : closeBubble('demo'));
    } catch (error) {
      console.error('切换测试气泡失败:', error);
      setOn(false);
      switchBubble('demo', false);
    }
  };

  const chooseSkin = (next: Skin) => {
    setSkin(next);
    writeKey('bubble:demo:skin', next);
    if (on)
      openBubble('demo', { skin: next, reload: true }).catch((error) => console.error('切换气泡皮肤失败:', error));
  };

  return (
    <div className="max-w-2xl space-y-4">
      <PageHeading title="小工具" line="实用小工具集合" />
      <Card title="功能开关">
        <div className="mt-4 flex items-center gap-4 rounded-xl bg-surface p-4">
          <span className="grid size-10 place-items-center rounded-xl bg-accent-soft text-accent">
            <MessageCircle size={20} aria-hidden />
          </span>
          <div className="min-w-0 flex-1">
            <div className="text-sm font-medium">小气泡</div>
            <div className="mt-0.5 text-xs text-muted">打开后会显示，下次启动软件也会一起出现</div>
          </div>
          <Segmented label="气泡皮肤" options={SKINS} value={skin} onChange={chooseSkin} />
          <Switch on={on} onChange={(next) => void toggle(next)} label="小气泡" />
        </div>
      </Card>
      <Card title="实用工具" line="更多实用工具即将上线..." />
    </div>
  );
}
