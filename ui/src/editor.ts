import { emit, listen, windowOp } from './bridge';
import { enableDragRegions } from './drag-region';

enableDragRegions();

const app = document.getElementById('app')!;
const localId = new URLSearchParams(location.search).get('localId');
app.innerHTML = `
  <header class="title-bar" data-drag-region>
    <span class="title">制作曲谱</span>
    <span class="actions">
      <button id="pin" title="置顶" aria-pressed="false">
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
          <path d="M5 1h6v2l-1 1v4l2 2v1H8.6v4h-1.2v-4H4v-1l2-2V4L5 3z" fill="currentColor"/>
        </svg>
      </button>
      <button id="minimize" title="最小化">—</button>
      <button id="maximize" title="最大化">□</button>
      <button id="close" title="关闭">✕</button>
    </span>
  </header>
  <main class="content"><p id="score"></p></main>
`;
document.getElementById('score')!.textContent = localId ? `本地曲谱 ${localId}` : '新曲谱';

const pin = document.getElementById('pin')!;
pin.addEventListener('click', () => {
  const pinned = pin.getAttribute('aria-pressed') !== 'true';
  windowOp('set_always_on_top', { value: pinned })
    .then(() => pin.setAttribute('aria-pressed', String(pinned)))
    .catch(() => undefined);
});
document.getElementById('minimize')!.addEventListener('click', () => { windowOp('minimize').catch(() => undefined); });
document.getElementById('maximize')!.addEventListener('click', () => { windowOp('toggle_maximize').catch(() => undefined); });
document.getElementById('close')!.addEventListener('click', () => { windowOp('close').catch(() => undefined); });

// Another local score is to be edited: give way and tell the main window.
listen<string>('score-editor-request-close', ({ payload }) => {
  emit('score-editor-replace-confirmed', payload)
    .then(() => windowOp('destroy'))
    .catch(() => undefined);
});
