// "设置": the performance hotkeys with key capture, the bubble switch, the any-key pause and the
// game's frame rate.
// Capture listens through the page keys, ahead of the window lock, so F5, Space and Tab can be
// taken too; while capturing every key press is swallowed.
import { useEffect, useState } from 'react';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { Switch } from '../../components/Switch';
import { onPageKey } from '../../lib/pageKeys';
import { bubbleSwitched } from './performance/performance';
import { isActive, readStoredStatus } from '../../lib/performanceStatus';
import {
  assignmentError,
  DEFAULT_SHORTCUTS,
  entryForCode,
  HOTKEY_IDS,
  HOTKEY_TEXTS,
  isBubbleWanted,
  loadShortcuts,
  readAnyKeyPause,
  saveShortcuts,
  setBubbleWanted,
  subscribeShortcuts,
  writeAnyKeyPause,
  type HotkeyId,
} from './performance/shortcuts';
import { FrameRateSetting } from './FrameRateSetting';
import { useShortcuts } from './KeyGuide';

function SwitchSection({
  title,
  label,
  note,
  on,
  onChange,
}: {
  title: string;
  label: string;
  note: string;
  on: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <section className="mt-5">
      <h3 className="text-sm font-semibold">{title}</h3>
      <div className="mt-2 flex items-center justify-between gap-3">
        <span className="text-sm">{label}</span>
        <Switch label={label} on={on} onChange={onChange} />
      </div>
      <p className="mt-1 text-xs text-faint">{note}</p>
    </section>
  );
}

export function PlayerSettingsButton() {
  const [open, setOpen] = useState(false);
  const set = useShortcuts();
  const [capturing, setCapturing] = useState<HotkeyId | null>(null);
  const [message, setMessage] = useState('');
  const [bubble, setBubble] = useState(isBubbleWanted);
  const [anyKey, setAnyKey] = useState(readAnyKeyPause);

  useEffect(() => subscribeShortcuts(() => setAnyKey(readAnyKeyPause())), []);

  useEffect(() => {
    if (!capturing) return;
    return onPageKey((event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.repeat) return true;
      if (event.code === 'Escape') {
        setCapturing(null);
        return true;
      }
      const entry = entryForCode(event.code);
      const current = loadShortcuts();
      const error = entry ? assignmentError(current, capturing, entry) : '还不支持这颗键';
      if (error || !entry) {
        setMessage(error);
        return true;
      }
      saveShortcuts({ ...current, [capturing]: entry });
      setMessage('');
      setCapturing(null);
      return true;
    });
  }, [capturing]);

  function close() {
    setCapturing(null);
    setMessage('');
    setOpen(false);
  }

  return (
    <>
      <Button onClick={() => setOpen(true)}>设置</Button>
      <Modal open={open} title="设置" onClose={() => (capturing ? undefined : close())} width="w-[30rem]">
        <p className="mt-1 text-sm text-muted">改完马上生效，下次演奏会按这里的选项来。</p>
        <section className="mt-4">
          <div className="flex items-center justify-between">
            <h3 className="text-sm font-semibold">快捷键</h3>
            <Button
              tone="quiet"
              className="h-7 px-2"
              onClick={() => {
                setCapturing(null);
                setMessage('');
                saveShortcuts(DEFAULT_SHORTCUTS);
              }}
            >
              恢复默认
            </Button>
          </div>
          <ul className="mt-2 flex flex-col gap-2">
            {HOTKEY_IDS.map((id) => (
              <li key={id} className="flex items-center justify-between gap-3">
                <div>
                  <div className="text-sm">{HOTKEY_TEXTS[id].title}</div>
                  <div className="text-xs text-faint">{HOTKEY_TEXTS[id].hint}</div>
                </div>
                <Button
                  className={`h-8 min-w-20 font-mono ${capturing === id ? 'ring-2 ring-accent' : ''}`}
                  data-hotkey={id}
                  onClick={() => {
                    setMessage('');
                    setCapturing(id);
                  }}
                >
                  {capturing === id ? '按下按键' : set[id].label}
                </Button>
              </li>
            ))}
          </ul>
          <p className="mt-2 min-h-5 text-sm text-danger" role="status">
            {message}
          </p>
          <p className="text-xs text-faint">
            点按键再按下新的键即可改。口琴那排键（Z–M 和逗号）不能占用。Esc 取消改键。
          </p>
        </section>
        <SwitchSection
          title="悬浮气泡"
          label="演奏时显示"
          note="关掉后仍可正常演奏，只是不再弹出气泡。"
          on={bubble}
          onChange={(on) => {
            setBubble(on);
            setBubbleWanted(on);
            bubbleSwitched(on, isActive(readStoredStatus()));
          }}
        />
        <SwitchSection
          title="暂停"
          label="暂停可用任意键"
          note="开启后，自动演奏过程中按下键盘或鼠标的任意键，会立即暂停演奏。加快、减慢和结束演奏的快捷键仍按原来的功能。"
          on={anyKey}
          onChange={(on) => {
            setAnyKey(on);
            writeAnyKeyPause(on);
          }}
        />
        <FrameRateSetting />
        <div className="mt-5 flex justify-end">
          <Button onClick={close}>完成</Button>
        </div>
      </Modal>
    </>
  );
}
