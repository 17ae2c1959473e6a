// The editor's dialogs: saving, the first-save notice, the close and import questions, the
// settings and the help table.
import { Fragment, useState, type ReactNode } from 'react';

import { Button } from '../../components/Button';
import { FIELD } from '../../components/field';
import { Modal } from '../../components/Modal';
import { Segmented } from '../../components/Segmented';
import { Switch } from '../../components/Switch';
import type { InstrumentId, NoteNameStyle } from '../../core/chromePrefs';
import { instruments } from '../../core/instruments';
import { useStore } from '../../lib/store';
import { answerImport, closeNow, keepEditing, saveAs } from './editorFiles';
import { editorStore, patch, setPrefs } from './editorState';
import { HELP_ROWS, HELP_SECTIONS } from './helpRows';
import { loadSamples, sound, startPlay, stopPlay } from './playback';

const close = () => patch({ dialog: null });

function Line({ children }: { children: ReactNode }) {
  return <p className="mt-2 text-sm text-muted">{children}</p>;
}

function Actions({ children }: { children: ReactNode }) {
  return <div className="mt-5 flex justify-end gap-2">{children}</div>;
}

function SaveDialog() {
  const title = useStore(editorStore, (s) => s.score.title);
  const isSaving = useStore(editorStore, (s) => s.isSaving);
  const [name, setName] = useState(title);
  return (
    <Modal open title="保存曲谱" onClose={close} onSubmit={() => void saveAs(name)}>
      <Line>填写曲名后保存到本地曲谱。</Line>
      <label className="mt-4 block text-sm">
        曲名
        <input
          id="save-title"
          value={name}
          placeholder="请输入曲名"
          maxLength={80}
          onChange={(event) => setName(event.target.value)}
          className={`${FIELD} mt-1.5 h-9 w-full`}
        />
      </label>
      <Actions>
        <Button onClick={close}>取消</Button>
        <Button type="submit" tone="primary" disabled={isSaving}>
          {isSaving ? '保存中…' : '保存'}
        </Button>
      </Actions>
    </Modal>
  );
}

function Setting({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 py-3">
      <div>
        <div className="text-sm font-medium">{label}</div>
        {hint && <div className="mt-0.5 text-xs text-muted">{hint}</div>}
      </div>
      {children}
    </div>
  );
}

/** A new instrument: the audition stops, its samples load and playback starts again on them. */
function chooseInstrument(instrument: InstrumentId): void {
  const wasPlaying = editorStore.get().transport.isPlaying;
  sound.releaseAudition();
  if (wasPlaying) stopPlay();
  setPrefs({ instrument });
  void sound.unlock();
  if (wasPlaying) void startPlay();
  else void loadSamples();
}

function SettingsDialog() {
  const prefs = useStore(editorStore, (s) => s.prefs);
  return (
    <>
      <Line>改完马上生效。</Line>
      <div className="mt-2 divide-y divide-line">
        <Setting label="乐器" hint="试听音色和可写音域。">
          <Segmented<InstrumentId>
            label="乐器"
            value={prefs.instrument}
            options={[
              { value: 'harmonica', label: instruments.harmonica.label },
              { value: 'piano', label: instruments.piano.label },
            ]}
            onChange={chooseInstrument}
          />
        </Setting>
        <Setting label="音名" hint="开启后，C1、C2 靠到白键左侧，右侧显示音名。">
          <Switch label="音名" on={prefs.noteNames} onChange={(noteNames) => setPrefs({ noteNames })} />
        </Setting>
        {prefs.noteNames && (
          <Setting label="显示">
            <Segmented<NoteNameStyle>
              label="显示"
              value={prefs.noteNameStyle}
              options={[
                { value: 'degree', label: '音级' },
                { value: 'solfege', label: '唱名' },
              ]}
              onChange={(noteNameStyle) => setPrefs({ noteNameStyle })}
            />
          </Setting>
        )}
      </div>
      <Actions>
        <Button onClick={close}>关闭</Button>
      </Actions>
    </>
  );
}

function HelpDialog() {
  return (
    <>
      <Line>卷帘里的键盘和鼠标操作。</Line>
      <div className="mt-3 max-h-[60vh] overflow-y-auto pr-1">
        {HELP_SECTIONS.map((section) => (
          <section key={section} className="mt-3 first:mt-0">
            <h3 className="text-xs font-semibold text-muted">{section}</h3>
            <dl className="mt-1 grid grid-cols-[12rem_1fr] gap-x-4 gap-y-1.5 text-[13px]">
              {HELP_ROWS.filter((row) => row.section === section).map((row) => (
                <Fragment key={row.keys.join()}>
                  <dt className="flex flex-wrap items-center gap-1">
                    {row.keys.map((part, i) =>
                      part === '或' || part === '+' ? (
                        <span key={i} className="text-muted">
                          {part}
                        </span>
                      ) : (
                        <kbd key={i} className="rounded border border-line bg-sunken px-1.5 py-0.5 font-sans text-xs">
                          {part}
                        </kbd>
                      ),
                    )}
                  </dt>
                  <dd className="text-ink">{row.text}</dd>
                </Fragment>
              ))}
            </dl>
          </section>
        ))}
      </div>
      <Actions>
        <Button onClick={close}>关闭</Button>
      </Actions>
    </>
  );
}

export function EditorDialogs() {
  const dialog = useStore(editorStore, (s) => s.dialog);
  return (
    <>
      {dialog === 'save' && <SaveDialog />}
      <Modal open={dialog === 'firstSave'} title="已保存到本地曲谱" onClose={close}>
        <Line>可在曲谱页面的「本地曲谱」中查看这首曲谱。</Line>
        <Actions>
          <Button tone="primary" onClick={close}>
            知道了
          </Button>
        </Actions>
      </Modal>
      <Modal open={dialog === 'close'} title="放弃未保存的修改？" onClose={keepEditing}>
        <Line>关闭窗口后，这次没保存的音符会丢掉。</Line>
        <Actions>
          <Button onClick={keepEditing}>继续编辑</Button>
          <Button tone="primary" className="bg-danger text-danger-ink" onClick={() => void closeNow()}>
            不保存并关闭
          </Button>
        </Actions>
      </Modal>
      <Modal open={dialog === 'import'} title="导入会替换当前的音符" onClose={() => answerImport(false)}>
        <Line>当前有没保存的修改，导入后无法撤销。</Line>
        <Actions>
          <Button onClick={() => answerImport(false)}>取消</Button>
          <Button tone="primary" onClick={() => answerImport(true)}>
            导入
          </Button>
        </Actions>
      </Modal>
      <Modal open={dialog === 'settings'} title="设置" onClose={close}>
        <SettingsDialog />
      </Modal>
      <Modal open={dialog === 'help'} title="操作说明" onClose={close} width="w-[34rem]">
        <HelpDialog />
      </Modal>
    </>
  );
}
