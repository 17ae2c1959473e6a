// "提交心愿曲谱": the title, author and remark of a wished-for score.
import { useRef, useState } from 'react';

import { Button } from '../../components/Button';
import { FIELD } from '../../components/field';
import { Modal } from '../../components/Modal';
import { errorText } from '../../lib/errorText';
import { notify } from '../../lib/notices';
import type { WishPort } from './wishPort';
import { WISH_LIMITS, wishForm } from './wishRules';

export function SubmitWishDialog({
  port,
  open,
  onClose,
  onSubmitted,
}: {
  port: WishPort;
  open: boolean;
  onClose: () => void;
  onSubmitted: () => void;
}) {
  const [fields, setFields] = useState({ title: '', author: '', remark: '' });
  const [sending, setSending] = useState(false);
  const running = useRef(false);
  const close = () => {
    setFields({ title: '', author: '', remark: '' });
    onClose();
  };
  const send = async () => {
    if (running.current) return;
    const checked = wishForm(fields);
    if ('error' in checked) return notify('error', checked.error);
    running.current = true;
    setSending(true);
    try {
      await port.submit(checked.form);
      notify('success', '已提交');
      onSubmitted();
      close();
    } catch (error) {
      notify('error', errorText(error, '提交失败'));
    } finally {
      running.current = false;
      setSending(false);
    }
  };
  const field = (key: keyof typeof fields) => ({
    value: fields[key],
    maxLength: WISH_LIMITS[key],
    onChange: (event: { target: { value: string } }) =>
      setFields((current) => ({ ...current, [key]: event.target.value })),
  });
  return (
    <Modal open={open} title="提交心愿曲谱" onClose={close} onSubmit={() => void send()}>
      <p className="mt-1 text-sm text-muted">填写想听的曲名，将会出现在心愿列表。</p>
      <label className="mt-4 block text-sm">
        曲名
        <input {...field('title')} placeholder="必填" className={`${FIELD} mt-1 h-9 w-full`} />
      </label>
      <label className="mt-3 block text-sm">
        作者
        <input {...field('author')} placeholder="选填，原唱或作曲" className={`${FIELD} mt-1 h-9 w-full`} />
      </label>
      <label className="mt-3 block text-sm">
        备注
        <textarea
          {...field('remark')}
          rows={3}
          placeholder="选填，例如想要的版本、难度"
          className={`${FIELD} mt-1 w-full resize-none py-2`}
        />
      </label>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={close}>取消</Button>
        <Button type="submit" tone="primary" disabled={sending}>
          {sending ? '提交中…' : '提交'}
        </Button>
      </div>
    </Modal>
  );
}
