import { Button } from './Button';
import { Modal } from './Modal';
import { useStore } from '../lib/store';
import { alertStore, dismissAlert } from '../lib/alert';

export function AlertDialog() {
  const text = useStore(alertStore);
  return (
    <Modal open={text !== null} title="提示" onClose={dismissAlert} width="w-[22rem]">
      <p role="alert" className="mt-3 text-sm leading-relaxed break-words text-muted">
        {text}
      </p>
      <div className="mt-5 flex justify-end">
        <Button tone="primary" onClick={dismissAlert}>
          确定
        </Button>
      </div>
    </Modal>
  );
}
