import { Minus, Pin, PinOff, X } from 'lucide-react';
import { useEffect, useState } from 'react';

import { windowCall } from '../lib/windowCalls';

const barButton =
  'grid h-8 w-9 place-items-center rounded-md text-muted transition-colors hover:bg-sunken hover:text-ink';

// The program's own title bar: a drag region with the logo and name, the window buttons outside it.
export function TitleBar({ pinOffered }: { pinOffered: boolean }) {
  const [pinned, setPinned] = useState(false);

  // Without the pin button the window never stays on top.
  useEffect(() => {
    if (pinOffered) return;
    setPinned(false);
    void windowCall('set_always_on_top', { value: false });
  }, [pinOffered]);

  const togglePin = async () => {
    if (await windowCall('set_always_on_top', { value: !pinned })) setPinned(!pinned);
  };

  return (
    <header className="flex h-11 shrink-0 items-center border-b border-line bg-surface pr-2 pl-4">
      <div data-drag-region className="flex h-full min-w-0 flex-1 items-center gap-2.5">
        <img src="/logo/logo.png" alt="" width={20} height={20} className="size-5 rounded-[5px]" draggable={false} />
        <span className="text-[13px] font-semibold tracking-wide text-ink">Korrin工具</span>
      </div>
      <div className="flex items-center gap-0.5">
        {pinOffered && (
          <button
            type="button"
            id="pin"
            className={`${barButton} ${pinned ? 'text-accent' : ''}`}
            aria-pressed={pinned}
            title={pinned ? '取消置顶' : '固定在顶部'}
            aria-label={pinned ? '取消置顶' : '固定在顶部'}
            onClick={togglePin}
          >
            {pinned ? <PinOff size={15} /> : <Pin size={15} />}
          </button>
        )}
        <button
          type="button"
          className={barButton}
          title="最小化"
          aria-label="最小化"
          onClick={() => void windowCall('minimize')}
        >
          <Minus size={16} />
        </button>
        <button
          type="button"
          className={`${barButton} hover:bg-danger hover:text-danger-ink`}
          title="关闭"
          aria-label="关闭"
          onClick={() => void windowCall('close')}
        >
          <X size={16} />
        </button>
      </div>
    </header>
  );
}
