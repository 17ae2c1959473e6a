import { invoke, windowOp } from './bridge';
import { lockWebview } from './lock-webview';

lockWebview();

const [hashId, hashSkin] = location.hash.replace(/^#/, '').split('/');
const id = hashId || new URLSearchParams(location.search).get('id') || '';
const skin = hashSkin === 'rainbow' ? 'rainbow' : 'default';
document.body.classList.add(`skin-${skin}`);

const app = document.getElementById('app')!;
const text = document.createElement('div');
text.className = 'bubble';
text.textContent = id === 'demo' ? '小气泡' : id === 'harmonica' ? '正在加载曲谱' : `未注册的悬浮窗：${id}`;
app.appendChild(text);

let dragging = false;
app.addEventListener('mousedown', (e) => {
  if (e.button !== 0) return;
  dragging = true;
  text.style.opacity = '0.8';
  windowOp('start_dragging').catch(() => { dragging = false; text.style.opacity = ''; });
});
window.addEventListener('mouseup', () => {
  if (!dragging) return;
  dragging = false;
  text.style.opacity = '';
  if (localStorage.getItem(`bubble:${id}:rememberPos`) !== '0') {
    invoke('remember_bubble_position', { id }).catch(() => undefined);
  }
});
