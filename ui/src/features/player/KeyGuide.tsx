// "按键介绍": what each performance hotkey does, with its current key.
import { useEffect, useState } from 'react';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { HOTKEY_IDS, loadShortcuts, subscribeShortcuts, type HotkeyId } from './performance/shortcuts';

const DUTIES: Record<HotkeyId, string> = {
  play: '开始演奏。演奏中再按可暂停，暂停时再按继续。',
  stop: '结束本次演奏。',
  slower: '减慢演奏速度。',
  faster: '加快演奏速度。',
};

export function useShortcuts() {
  const [set, setSet] = useState(loadShortcuts);
  useEffect(() => subscribeShortcuts(() => setSet(loadShortcuts())), []);
  return set;
}

export function KeyGuideButton() {
  const [open, setOpen] = useState(false);
  const set = useShortcuts();
  return (
    <>
      <Button onClick={() => setOpen(true)}>按键介绍</Button>
      <Modal open={open} title="自动演奏" onClose={() => setOpen(false)}>
        <p className="mt-2 text-sm text-muted">切到游戏并掏出口琴后，用这些快捷键控制演奏。可在设置里改。</p>
        <ul className="mt-4 flex flex-col gap-2">
          {HOTKEY_IDS.map((id) => (
            <li key={id} className="flex items-start gap-3 text-sm">
              <kbd className="min-w-12 rounded-md border border-line bg-sunken px-2 py-0.5 text-center font-mono">
                {set[id].label}
              </kbd>
              <span>{DUTIES[id]}</span>
            </li>
          ))}
        </ul>
        <p className="mt-4 text-xs text-faint">较快的曲子会限制加速上限。</p>
        <div className="mt-5 flex justify-end">
          <Button onClick={() => setOpen(false)}>知道了</Button>
        </div>
      </Modal>
    </>
  );
}
