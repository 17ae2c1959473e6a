// The panel's questions: the relaunch confirmation, and the auto-play notice, which has no way to
// close other than its two buttons.
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { useStore } from '../../lib/store';
import { askStore } from './asks';

export function AskDialogs() {
  const ask = useStore(askStore);
  if (!ask) return null;
  if (ask.kind === 'confirm') {
    return (
      <Modal open title="确认" onClose={() => ask.answer(false)}>
        <p className="mt-3 text-sm whitespace-pre-line">{ask.text}</p>
        <div className="mt-5 flex justify-end gap-2">
          <Button onClick={() => ask.answer(false)}>取消</Button>
          <Button tone="primary" onClick={() => ask.answer(true)}>
            确定
          </Button>
        </div>
      </Modal>
    );
  }
  return (
    <Modal open title="使用自动演奏前请了解风险" onClose={() => undefined}>
      <p className="mt-3 text-sm font-medium">
        自动演奏会在游戏里模拟按键，替你按下口琴对应的琴键。这不是游戏提供的官方功能。
      </p>
      <p className="mt-2 text-sm text-muted">
        游戏可能将模拟输入视为违规。一旦被识别，账号可能被警告、限制使用或封禁。因此造成的损失需由你自行承担。
      </p>
      <p className="mt-2 text-sm text-muted">请确认你理解上述风险，并自愿使用自动演奏。</p>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={() => ask.answer(false)}>暂不使用</Button>
        <Button tone="primary" onClick={() => ask.answer(true)}>
          同意并继续
        </Button>
      </div>
    </Modal>
  );
}
