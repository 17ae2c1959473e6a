import { invoke, listen, windowOp } from './bridge';
import { enableDragRegions } from './drag-region';
import { lockWebview } from './lock-webview';

lockWebview();
enableDragRegions();

const app = document.getElementById('app')!;
app.innerHTML = `
  <header class="title-bar" data-drag-region>
    <span class="title">Korrin工具</span>
    <span class="actions">
      <button id="minimize" title="最小化">—</button>
      <button id="close" title="关闭">✕</button>
    </span>
  </header>
  <main class="content">
    <button id="open-editor">制作曲谱</button>
    <p id="notice" role="status"></p>
  </main>
`;

const notice = document.getElementById('notice')!;
const show = (text: string) => { notice.textContent = text; };

document.getElementById('minimize')!.addEventListener('click', () => { windowOp('minimize').catch(show); });
document.getElementById('close')!.addEventListener('click', () => { windowOp('close').catch(show); });
document.getElementById('open-editor')!.addEventListener('click', () => {
  invoke('create_score_editor_window', { localId: null }).catch((e) => show(String(e) || '打不开制作窗口'));
});

// The editor confirms it closes so another local score can open in it.
listen<string>('score-editor-replace-confirmed', ({ payload }) => {
  const id = typeof payload === 'string' ? payload.trim() : '';
  if (!id) return;
  invoke('create_score_editor_window', { localId: id, afterClose: true }).catch((e) =>
    show(String(e) || '打不开制作窗口'),
  );
});

listen<string>('app-theme-changed', ({ payload }) => {
  document.documentElement.classList.toggle('dark', payload === 'dark');
});
